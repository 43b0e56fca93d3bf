// The calibration as JSON (--calibration FILE.json):
// {"indicators": [{"indicator": "nn-global", "sides": {"left": {...},
// "right": {...}, "both": {...}}}, ...]}, each side with "runs",
// "positives", "auc", "auc_interval", "roc" (a list of [fpr, tpr, c]),
// "best_threshold", "sensitivity", "specificity", "rule" ({"sensitivity",
// "specificity"}) and "risk" ({"b0", "b1", "cov", "d50", "d50_interval"}),
// or "note" in their place. Numbers read back to the same double; what does
// not exist is null.
#pragma once

#include <string>
#include <vector>

#include "study/calibration.h"

namespace sm {

std::string calibration_json(const std::vector<IndicatorCalibration>& calibrations);

}  // namespace sm
