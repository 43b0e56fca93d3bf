// What changed between two evaluations of the same runs: a baseline and a
// variant (a new model or solver version, a changed seat or belt), matched
// by run number. Per run and side the minimal distances, their change and
// whether the prediction flipped; per side the flips, the changes' mean and
// largest, precision and recall of both, and McNemar's exact test of which
// agrees better with the observed labels.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "indicators/evaluation.h"
#include "results/result_file.h"

namespace sm {

struct SideChange {
  double baseline = 0, variant = 0, delta = 0;  // minimal distances; delta = variant - baseline
  Prediction prediction_baseline = Prediction::No, prediction_variant = Prediction::No;
  bool flipped = false;
  // Under the run's label (the baseline's when both have one); None without.
  Score class_baseline = Score::None, class_variant = Score::None;
};

struct RunChange {
  std::int64_t run = 0;
  SideChange left, right;
};

struct SideSummary {
  int runs = 0;  // in both
  int flips_no_to_yes = 0, flips_yes_to_no = 0;
  std::optional<double> mean_delta, max_abs_delta;  // none without runs
  std::optional<std::int64_t> max_abs_delta_run;    // the first run of the largest
  // Runs with a "Yes" or "No" in both files; McNemar's test over them.
  int labelled = 0;
  int mcnemar_b = 0;  // right in the baseline only
  int mcnemar_c = 0;  // right in the variant only
  double mcnemar_p = 1;
  // Over the runs in both with a label; none when there is none.
  std::optional<double> precision_baseline, recall_baseline, precision_variant, recall_variant;
};

struct ComparedSide {
  std::string file;  // empty for the evaluation in the window
  ResultSource kind = ResultSource::ResultJson;
  std::string indicator;
  std::size_t runs = 0;
  std::string written, command;  // of a report
};

struct Comparison {
  ComparedSide baseline, variant;
  std::vector<RunChange> runs;  // in the baseline's order
  std::vector<std::int64_t> only_in_baseline, only_in_variant;
  SideSummary left, right;
  // Runs left out by their health in either file, and by which exclusion.
  std::vector<std::int64_t> left_out;
  HealthExclusion exclusion = kDefaultHealthExclusion;
  std::vector<std::string> warnings;
};

// A value error when the two are of different indicators. Runs whose health
// in either file the exclusion names are left out (study_runs.h), in one warning.
Comparison compare_results(const ResultFile& baseline, const ResultFile& variant,
                           HealthExclusion exclusion = kDefaultHealthExclusion);

// The results of an evaluation in the window, compared as a file's are.
ResultFile evaluation_results(const Evaluation& evaluation);

}  // namespace sm
