/*
 * Measures how an indicator's minimal distances and its own predictions agree with the observed
 * labels. calibrate drops runs by health, then sorts the labelled sides of the rest into parallel
 * vectors: observation, rule verdict and run number, where entry i of each describes the same
 * observation. The pooled set is the left entries followed by the right ones, and side_of computes
 * its statistics afresh instead of combining those of the two sides.
 */
#include "study/calibration.h"

#include "base/errors.h"
#include "study/study_runs.h"

namespace sm {

namespace {

// The figure writes the same words from a literal of its own, so a new wording has to be made in
// both places.
constexpr const char* kTooFew = "not enough observed runs of both kinds";

// The observed label as a kind: "Yes" positive, "No" negative, else none.
std::optional<bool> observed(const Cell& cell) {
  switch (observed_label(cell)) {
    case Observed::Yes:
      return true;
    case Observed::No:
      return false;
    case Observed::None:
      break;
  }
  return std::nullopt;
}

SideCalibration side_of(const std::vector<stats::Observation>& obs,
                        const std::vector<bool>& predicted, std::vector<std::int64_t> runs) {
  SideCalibration s;
  s.observations = obs;
  s.observed_runs = std::move(runs);
  s.runs = static_cast<int>(obs.size());
  for (const stats::Observation& o : obs) s.positives += o.positive ? 1 : 0;
  // Twelve observations with one positive stop here, with two they go on. The return leaves roc
  // empty, which is how the figure and the JSON recognise a side without statistics.
  if (s.positives < 2 || s.runs - s.positives < 2) {
    s.note = kTooFew;
    return s;
  }
  s.auc = stats::auc(obs);
  s.auc_interval = stats::auc_interval(obs, kCalibrationResamples, kCalibrationSeed);
  s.roc = stats::roc_curve(obs);
  s.best = stats::best_threshold(obs);
  s.rule = stats::rates(obs, predicted);
  std::vector<double> d;
  std::vector<bool> y;
  for (const stats::Observation& o : obs) {
    d.push_back(o.score);
    y.push_back(o.positive);
  }
  // Both kinds are observed here: only equal distances leave no curve.
  if (stats::Fitted<stats::LogisticFit> risk = stats::firth_logistic(d, y)) {
    s.risk = risk.fit;
    s.d50 = stats::median_score(*s.risk);
  } else {
    // Unlike kTooFew, this note stands beside a filled AUC, ROC and rule; risk and d50 alone stay
    // empty.
    s.note = "the minimal distances do not differ: no risk curve";
  }
  return s;
}

}  // namespace

const char* side_key(CalibrationSide side) {
  return side == CalibrationSide::Left ? "left" : side == CalibrationSide::Right ? "right" : "both";
}

const SideCalibration& IndicatorCalibration::side(CalibrationSide s) const {
  return s == CalibrationSide::Left ? left : s == CalibrationSide::Right ? right : both;
}

// Health plays no part here, so true does not promise that calibrate will find an observation: the
// labelled runs may all be left out.
bool has_observed_labels(const std::vector<ResultRow>& rows) {
  for (const ResultRow& r : rows) {
    if (observed(r.left_observed) || observed(r.right_observed)) return true;
  }
  return false;
}

IndicatorCalibration calibrate(const Evaluation& e) {
  IndicatorCalibration c;
  c.kind = e.request.kind;
  c.name = e.indicator_name;
  std::vector<stats::Observation> left, right, both;
  std::vector<bool> left_rule, right_rule, both_rule;
  std::vector<std::int64_t> left_runs, right_runs;
  c.exclusion = e.request.settings.health_exclusion;
  const StudyRuns used = study_runs(e.rows, c.exclusion);
  c.left_out = used.left_out_runs;
  for (const std::size_t i : used.kept) {
    const ResultRow& r = e.rows[i];
    // The condition tests whether there is a label, not its value: "No" gives an optional holding
    // false, which still enters the block.
    if (const auto y = observed(r.left_observed)) {
      left.push_back({r.left_min, *y});
      left_rule.push_back(r.left_prediction == Prediction::Yes);
      left_runs.push_back(r.run);
    }
    if (const auto y = observed(r.right_observed)) {
      right.push_back({r.right_min, *y});
      right_rule.push_back(r.right_prediction == Prediction::Yes);
      right_runs.push_back(r.run);
    }
  }
  both = left;
  both.insert(both.end(), right.begin(), right.end());
  both_rule = left_rule;
  both_rule.insert(both_rule.end(), right_rule.begin(), right_rule.end());
  // Copied before the side_of calls below, which move left_runs and right_runs away.
  std::vector<std::int64_t> both_runs = left_runs;
  both_runs.insert(both_runs.end(), right_runs.begin(), right_runs.end());
  c.left = side_of(left, left_rule, std::move(left_runs));
  c.right = side_of(right, right_rule, std::move(right_runs));
  c.both = side_of(both, both_rule, std::move(both_runs));
  return c;
}

}  // namespace sm
