// The parameters' study as JSON (--doe-json): "indicator", "parameters",
// "not_fitted", "runs", and per side ("left", "right") "spearman" (per
// parameter "rho" and "interval"), "model" ("linear" or "quadratic"),
// "terms", "coefficients" (by term), "r2", "r2_adjusted", "q2", "q2_linear",
// "q2_quadratic" (null when not considered), "sensitivity" (per parameter),
// "ranking", "means", "sds", and a "note" where no surface was fitted. What
// does not exist is null, never NaN.
#pragma once

#include <string>
#include <vector>

#include "study/design_study.h"

namespace sm {

std::string design_json(const DesignStudy& study);
// Of several indicators (--indicator all): one object with a key per
// indicator ("nn-global", ...), each the study's JSON as above.
std::string design_json(const std::vector<DesignStudy>& studies);

}  // namespace sm
