// Nearest Node Local: per step, in the local frame, the smallest local x among
// the 14 belt nodes nearest to the ASIS in local y.
#pragma once

#include "engine/base_indicator.h"

namespace sm {

class NN3_Local : public BaseIndicator {
 public:
  explicit NN3_Local(AnalysisSettings settings);
  ResultRow process_simulation(PlotCell& cell, const RunContext& run) const override;
};

// The colours of the local and Vezid indicators: by prediction only.
Color prediction_colour(const std::string& prediction);

}  // namespace sm
