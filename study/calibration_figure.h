// The calibration as a figure: the ROC curves of the indicators per side
// (left, right, both) in the first row, then per indicator its risk curve
// per side with the 95 % band and the observed runs as points at 0 and 1.
#pragma once

#include <vector>

#include "figures/figure.h"
#include "study/calibration.h"

namespace sm {

Figure calibration_figure(const std::vector<IndicatorCalibration>& calibrations);

}  // namespace sm
