/*
 * Turns a comparison into JSON text. comparison_json assembles one object from helpers for a
 * compared file, for one side's change in a run and for a side's summary, and json_text writes it
 * out. The ordered JSON type keeps keys as they were inserted, so the order of the statements is
 * the order in the output.
 */
#include "study/comparison_json.h"

#include "study/json_text.h"

namespace sm {

namespace {

using Json = nlohmann::ordered_json;

// An absent value becomes null rather than a missing key, so a summary has the same keys whatever
// could be computed.
template <typename T>
Json optional(const std::optional<T>& v) {
  return v ? Json(*v) : Json(nullptr);
}

Json text_or_null(const std::string& text) { return text.empty() ? Json(nullptr) : Json(text); }

Json side_json(const ComparedSide& s) {
  Json j;
  j["indicator"] = s.indicator;
  j["file"] = text_or_null(s.file);
  j["kind"] = to_text(s.kind);
  j["runs"] = s.runs;
  // Unlike "file", which turns null when empty, these two keys are left out altogether when there
  // is no text.
  if (!s.written.empty()) j["written"] = s.written;
  if (!s.command.empty()) j["command"] = s.command;
  return j;
}

Json change_json(const SideChange& c) {
  // The library makes an object of a braced list when its entries are all pairs that start with a
  // string; one entry of another shape would turn the whole list into an array.
  return {{"baseline", c.baseline},
          {"variant", c.variant},
          {"delta", c.delta},
          {"prediction_baseline", to_text(c.prediction_baseline)},
          {"prediction_variant", to_text(c.prediction_variant)},
          {"flipped", c.flipped},
          {"class_baseline", text_or_null(to_text(c.class_baseline))},
          {"class_variant", text_or_null(to_text(c.class_variant))}};
}

Json summary_json(const SideSummary& s) {
  return {{"runs", s.runs},
          {"flips_no_to_yes", s.flips_no_to_yes},
          {"flips_yes_to_no", s.flips_yes_to_no},
          {"mean_delta", optional(s.mean_delta)},
          {"max_abs_delta", optional(s.max_abs_delta)},
          {"max_abs_delta_run", optional(s.max_abs_delta_run)},
          {"labelled", s.labelled},
          {"mcnemar_b", s.mcnemar_b},
          {"mcnemar_c", s.mcnemar_c},
          {"mcnemar_p", s.mcnemar_p},
          {"precision_baseline", optional(s.precision_baseline)},
          {"recall_baseline", optional(s.recall_baseline)},
          {"precision_variant", optional(s.precision_variant)},
          {"recall_variant", optional(s.recall_variant)}};
}

}  // namespace

std::string comparison_json(const Comparison& c) {
  Json j;
  j["baseline"] = side_json(c.baseline);
  j["variant"] = side_json(c.variant);
  Json runs = Json::array();
  for (const RunChange& r : c.runs)
    runs.push_back(
        {{"run", r.run}, {"left", change_json(r.left)}, {"right", change_json(r.right)}});
  j["runs"] = std::move(runs);
  j["only_in_baseline"] = c.only_in_baseline;
  j["only_in_variant"] = c.only_in_variant;
  j["health_exclusion"] = to_text(c.exclusion);
  j["left_out"] = c.left_out;
  j["sides"] = {{"left", summary_json(c.left)}, {"right", summary_json(c.right)}};
  j["warnings"] = c.warnings;
  return json_text(j);
}

}  // namespace sm
