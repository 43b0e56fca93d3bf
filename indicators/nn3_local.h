// Nearest Node Local: per step, in the local frame, the smallest local x among
// the 14 belt nodes nearest to the ASIS in local y.
#pragma once

#include "indicators/base_indicator.h"

namespace sm {

class NN3_Local : public BaseIndicator {
 public:
  explicit NN3_Local(AnalysisSettings settings);
  void compute_run(const RunContext& run, const RunData& data, RunDerived& derived,
                   RunRecord& record) const override;
};

}  // namespace sm
