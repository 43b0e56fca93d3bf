/*
 * Writes design studies as JSON text. design_object builds the object of one study and calls
 * design_side_json for its left and right; both design_json overloads use it, for one study
 * directly and for several under the indicator's key. Results that are missing are mostly written
 * as null, so that readers find the same keys whether or not a surface was fitted.
 */
#include "study/design_json.h"

#include <nlohmann/json.hpp>

#include "study/json_text.h"

namespace sm {

namespace {

using Json = nlohmann::ordered_json;

Json optional(const std::optional<double>& v) { return v ? Json(*v) : Json(nullptr); }

// Pairs names and values by index and stops at the shorter list, so an empty list of values gives
// an empty object.
Json by_parameter(const DesignStudy& d, const std::vector<double>& values) {
  Json j = Json::object();
  for (std::size_t k = 0; k < d.parameters.size() && k < values.size(); ++k)
    j[d.parameters[k]] = values[k];
  return j;
}

Json kriging_json(const DesignStudy& d, const stats::Kriging& k) {
  Json j;
  j["length_scales"] = by_parameter(d, k.parameters.length_scales);
  j["signal_variance"] = k.parameters.signal_variance;
  j["noise_variance"] = k.parameters.noise_variance;
  j["mean"] = k.mean;
  j["log_marginal_likelihood"] = k.log_marginal_likelihood;
  return j;
}

}  // namespace

Json design_side_json(const DesignStudy& d, const DesignSide& s) {
  Json j;
  Json spearman = Json::object();
  for (std::size_t k = 0; k < d.parameters.size(); ++k) {
    // Both levels can be missing: a parameter may have no correlation at all, or a rho without an
    // interval.
    const auto& r = s.spearman[k];
    spearman[d.parameters[k]] = {
        {"rho", r ? Json(r->rho) : Json(nullptr)},
        {"interval",
         r && r->interval ? Json::array({r->interval->low, r->interval->high}) : Json(nullptr)}};
  }
  j["spearman"] = std::move(spearman);
  // "model" and "q2" are the chosen model's; "surface" names the response
  // surface the terms and coefficients are of.
  if (s.surface) {
    // When kriging is chosen, "model" and "q2" speak of kriging while the terms, coefficients and
    // r2 still describe the polynomial kept beside it.
    const stats::Surface& f = *s.surface;
    j["model"] = to_text(s.model);
    j["surface"] = stats::to_text(f.kind);
    j["terms"] = f.terms;
    Json coefficients = Json::object();
    for (std::size_t k = 0; k < f.terms.size(); ++k) coefficients[f.terms[k]] = f.coefficients[k];
    j["coefficients"] = std::move(coefficients);
    j["r2"] = f.r2;
    j["r2_adjusted"] = optional(f.r2_adjusted);
    j["q2"] = optional(chosen_q2(s));
  } else {
    for (const char* key : {"model", "surface", "terms", "coefficients", "r2", "r2_adjusted", "q2"})
      j[key] = nullptr;
  }
  j["q2_linear"] = optional(s.q2_linear);
  j["q2_quadratic"] = optional(s.q2_quadratic);
  j["q2_kriging"] = optional(s.q2_kriging);
  // Written whenever a kriging fit succeeded, also when another model was chosen.
  j["kriging"] = s.kriging ? kriging_json(d, *s.kriging) : Json(nullptr);
  j["sensitivity"] = s.surface ? by_parameter(d, s.sensitivity) : Json(nullptr);
  j["ranking"] = s.ranking;
  j["means"] = by_parameter(d, d.means);
  j["sds"] = by_parameter(d, d.sds);
  // The one key here that is left out instead of being null.
  if (s.note) j["note"] = *s.note;
  return j;
}

namespace {

Json design_object(const DesignStudy& d) {
  Json j;
  j["indicator"] = indicator_info(d.kind).key;
  j["parameters"] = d.parameters;
  j["not_fitted"] = d.not_fitted;
  j["runs"] = d.runs.size();
  j["health_exclusion"] = to_text(d.exclusion);
  j["left_out"] = d.left_out;
  j["left"] = design_side_json(d, d.left);
  j["right"] = design_side_json(d, d.right);
  return j;
}

}  // namespace

std::string design_json(const DesignStudy& d) { return json_text(design_object(d)); }

std::string design_json(const std::vector<DesignStudy>& studies) {
  Json j = Json::object();
  // Two studies of the same indicator would share a key, and the later one would replace the
  // earlier.
  for (const DesignStudy& d : studies) j[indicator_info(d.kind).key] = design_object(d);
  return json_text(j);
}

}  // namespace sm
