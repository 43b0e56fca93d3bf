// The parameters' study as JSON (--doe-json): "indicator", "parameters",
// "not_fitted", "runs", and per side ("left", "right") "spearman" (per
// parameter "rho" and "interval"), "model" (the chosen one: "linear",
// "quadratic" or "kriging") and its "q2", "surface" ("linear" or
// "quadratic", the response surface of the "terms", "coefficients" (by
// term), "r2" and "r2_adjusted"), "q2_linear", "q2_quadratic" (null when not
// considered), "q2_kriging", "kriging" ("length_scales" per parameter in
// standardised units, "signal_variance", "noise_variance", "mean",
// "log_marginal_likelihood"), "sensitivity" (per parameter), "ranking",
// "means", "sds", and a "note" where no surface was fitted. What does not
// exist is null, never NaN.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "study/design_study.h"

namespace sm {

std::string design_json(const DesignStudy& study);
// One side's object as above.
nlohmann::ordered_json design_side_json(const DesignStudy& study, const DesignSide& side);
// Of several indicators (--indicator all): one object with a key per
// indicator ("nn-global", ...), each the study's JSON as above.
std::string design_json(const std::vector<DesignStudy>& studies);

}  // namespace sm
