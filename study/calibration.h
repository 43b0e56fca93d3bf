// How far to trust an indicator against the observed labels: per side (left,
// right, and both pooled as separate observations), over the runs with an
// observed label there ("Yes" is the positive kind), how well the run's
// minimal distance separates the kinds (ROC, AUC with a bootstrap interval,
// the best threshold by Youden's index beside the indicator's own rule), and
// the risk curve P(yes | d) by Firth's logistic regression with its band
// and the distance at 50 % risk.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "indicators/evaluation.h"
#include "stats/discrimination.h"
#include "stats/firth_logistic.h"

namespace sm {

// The AUC's bootstrap: this many stratified resamples, drawn from this seed,
// so that the same evaluation gives the same interval.
inline constexpr int kCalibrationResamples = 2000;
inline constexpr std::uint64_t kCalibrationSeed = 20261216;

enum class CalibrationSide { Left, Right, Both };
const char* side_key(CalibrationSide side);  // "left", "right", "both"

struct SideCalibration {
  int runs = 0;       // observations with a label (both sides: one per side and run)
  int positives = 0;  // of them "Yes"
  // Set when there are fewer than two observations of either kind: then
  // nothing below is; or when the distances do not differ: then no risk.
  std::optional<std::string> note;
  std::vector<stats::Observation> observations;  // score: the minimal distance
  std::vector<std::int64_t> observed_runs;       // the run of each observation
  double auc = 0;
  stats::Interval auc_interval;
  std::vector<stats::RocPoint> roc;
  stats::Threshold best;
  stats::Rates rule;  // of the indicator's own prediction ("yes")
  std::optional<stats::LogisticFit> risk;
  std::optional<stats::Median> d50;
};

struct IndicatorCalibration {
  IndicatorKind kind = IndicatorKind::NNGlobal;
  std::string name;  // "Nearest Node Global"
  SideCalibration left, right, both;
  // The runs left out by their health, and by which exclusion.
  std::vector<std::int64_t> left_out;
  HealthExclusion exclusion = kDefaultHealthExclusion;
  const SideCalibration& side(CalibrationSide s) const;
};

// Over the runs the evaluation's health exclusion keeps (study_runs.h).
IndicatorCalibration calibrate(const Evaluation& evaluation);

// Whether any row carries an observed label ("Yes" or "No") on either side.
bool has_observed_labels(const std::vector<ResultRow>& rows);

}  // namespace sm
