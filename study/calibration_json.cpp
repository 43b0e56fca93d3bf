/*
 * Serialises calibrations to JSON text, one object per indicator with its three sides beneath.
 * side_json decides from what SideCalibration holds how much of a side is written, and
 * calibration_json adds the indicator's key, the health exclusion and the runs it left out. The
 * ordered JSON type keeps keys in the order of insertion, so reordering the assignments changes
 * the output.
 */
#include "study/calibration_json.h"

#include <nlohmann/json.hpp>

#include "study/json_text.h"

namespace sm {

namespace {

using Json = nlohmann::ordered_json;

Json interval(const stats::Interval& i) { return Json::array({i.low, i.high}); }

Json side_json(const SideCalibration& s) {
  Json j;
  j["runs"] = s.runs;
  j["positives"] = s.positives;
  // An empty roc means the statistics were never computed; their default zeros would read as
  // results, so the counts and the note are written alone.
  if (s.roc.empty()) {
    j["note"] = s.note.value_or("");
    return j;
  }
  j["auc"] = s.auc;
  j["auc_interval"] = interval(s.auc_interval);
  Json roc = Json::array();
  for (const stats::RocPoint& p : s.roc) roc.push_back(Json::array({p.fpr, p.tpr, p.threshold}));
  j["roc"] = std::move(roc);
  j["best_threshold"] = s.best.threshold;
  j["sensitivity"] = s.best.sensitivity;
  j["specificity"] = s.best.specificity;
  j["rule"] = {{"sensitivity", s.rule.sensitivity}, {"specificity", s.rule.specificity}};
  if (s.risk) {
    Json risk;
    risk["b0"] = s.risk->b0;
    risk["b1"] = s.risk->b1;
    risk["cov"] = Json::array({Json::array({s.risk->cov[0][0], s.risk->cov[0][1]}),
                               Json::array({s.risk->cov[1][0], s.risk->cov[1][1]})});
    // A fit can come without a median, so both keys are present either way and hold null then.
    risk["d50"] = s.d50 ? Json(s.d50->d50) : Json(nullptr);
    risk["d50_interval"] = s.d50 ? interval(s.d50->interval) : Json(nullptr);
    j["risk"] = std::move(risk);
  } else {
    j["risk"] = nullptr;
  }
  // Reached with a note when the AUC exists but the risk curve does not: "risk" is null and the
  // note says why.
  if (s.note) j["note"] = *s.note;
  return j;
}

}  // namespace

std::string calibration_json(const std::vector<IndicatorCalibration>& calibrations) {
  Json indicators = Json::array();
  for (const IndicatorCalibration& c : calibrations) {
    Json sides;
    for (const CalibrationSide s :
         {CalibrationSide::Left, CalibrationSide::Right, CalibrationSide::Both})
      sides[side_key(s)] = side_json(c.side(s));
    indicators.push_back({{"indicator", indicator_info(c.kind).key},
                          {"health_exclusion", to_text(c.exclusion)},
                          {"left_out", c.left_out},
                          {"sides", std::move(sides)}});
  }
  // A braced list of pairs that begin with a string becomes an object, so the inner braces here
  // yield {"indicators": [...]}, not an array.
  return json_text(Json{{"indicators", std::move(indicators)}});
}

}  // namespace sm
