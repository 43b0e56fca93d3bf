// Nearest Node Global: per step, the belt node nearest to the ASIS in y (14
// candidates), then nearest (or farthest) in z, in global coordinates.
#pragma once

#include "indicators/base_indicator.h"

namespace sm {

class NN3_Global : public BaseIndicator {
 public:
  NN3_Global(AnalysisSettings settings, bool use_max_z = false);
  void compute_run(const RunContext& run, const RunData& data, RunDerived& derived,
                   RunRecord& record) const override;

  bool use_max_z;

 protected:
  // By the band class when the critical band is on (orange for "critical"),
  // else by the prediction.
  std::pair<Color, Color> curve_colours(const ResultRow& row) const override;
};

}  // namespace sm
