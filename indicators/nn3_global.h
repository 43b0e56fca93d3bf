// Nearest Node Global: per step, the belt node nearest to the ASIS in y (14
// candidates), then nearest (or farthest) in z, in global coordinates.
#pragma once

#include "engine/base_indicator.h"

namespace sm {

class NN3_Global : public BaseIndicator {
 public:
  NN3_Global(AnalysisSettings settings, bool use_max_z = false);
  ResultRow process_simulation(PlotCell& cell, const RunContext& run) const override;

  bool use_max_z;
};

}  // namespace sm
