/*
 * Compares two result files of one indicator run by run. compare_results pairs the rows by run
 * number, sets aside runs found in one file or excluded by health, and hands each remaining pair
 * to two SideStudy objects, one per body side. Their add returns the change for that run while it
 * accumulates counts, sums and labelled rows; finish, called once after the last pair, turns these
 * into the mean, McNemar's p, precision and recall. Warnings are gathered along the way and
 * appended in a fixed order.
 */
#include "study/comparison.h"

#include <fmt/format.h>

#include <cmath>
#include <map>

#include "base/errors.h"
#include "base/short_list.h"
#include "base/utf8.h"
#include "results/detail_workbook.h"
#include "results/evaluation_warnings.h"
#include "stats/mcnemar.h"
#include "study/study_runs.h"

namespace sm {

namespace {

// Narrower than not being missing: a cell may hold some other text, which is neither "Yes" nor
// "No" and so gives no kind to score against.
bool is_label(const Cell& cell) { return observed_label(cell) != Observed::None; }

std::string shown(const Cell& cell) { return "\"" + message_text(cell_text(cell)) + "\""; }

ComparedSide side_of(const ResultFile& f) {
  return {f.file, f.kind, f.indicator, f.rows.size(), f.written, f.command};
}

// A side without a file name is taken to be the evaluation in the window, so messages can name it
// all the same.
std::string name_of(const ComparedSide& s) {
  return s.file.empty() ? std::string("the evaluation in the window") : s.file;
}

struct SidePair {
  const ResultRow* base;
  const ResultRow* variant;
};

// One body side of the comparison: the per-run changes and their summary.
class SideStudy {
 public:
  // Keeps references to the two sides, not copies, so these must outlive the study.
  SideStudy(Side side, const ComparedSide& baseline, const ComparedSide& variant)
      : side_(side), baseline_(baseline), variant_(variant) {}

  SideChange add(const ResultRow& b, const ResultRow& v, std::vector<RunWarning>& warnings) {
    const Cell& label_b = b.observed(side_);
    const Cell& label_v = v.observed(side_);
    if (!is_missing(label_b) && !is_missing(label_v) && label_b != label_v) {
      const char* side = side_key(side_);
      warnings.push_back({fmt::format("run {}: the {} labels differ, {} in {} and {} in {}; the "
                                      "baseline's counts",
                                      b.run, side, shown(label_b), name_of(baseline_),
                                      shown(label_v), name_of(variant_)),
                          fmt::format("have different {} labels in {} and {}; the baseline's count",
                                      side, name_of(baseline_), name_of(variant_)),
                          fmt::format("{} ({} and {})", b.run, shown(label_b), shown(label_v))});
    } else if (is_missing(label_b) != is_missing(label_v)) {
      one_labelled_.push_back(b.run);
    }
    // The baseline's label where it has one, else the variant's.
    const Cell& label = is_label(label_b) ? label_b : label_v;
    SideChange c;
    c.baseline = b.minimum(side_);
    c.variant = v.minimum(side_);
    c.delta = c.variant - c.baseline;
    c.prediction_baseline = b.prediction(side_);
    c.prediction_variant = v.prediction(side_);
    c.flipped = c.prediction_baseline != c.prediction_variant;
    // Both predictions are judged by the same label, so a difference between the two classes comes
    // from the prediction and not from the labelling.
    c.class_baseline = classify(label, c.prediction_baseline);
    c.class_variant = classify(label, c.prediction_variant);

    SideSummary& s = summary_;
    ++s.runs;
    // The comparison adds 0 or 1. A change from No to Yes counts here, the reverse below, and an
    // unchanged prediction in neither.
    s.flips_no_to_yes +=
        c.prediction_baseline == Prediction::No && c.prediction_variant == Prediction::Yes;
    s.flips_yes_to_no +=
        c.prediction_baseline == Prediction::Yes && c.prediction_variant == Prediction::No;
    sum_ += c.delta;
    // Strictly greater, so the earliest run keeps a tie: changes of 2, -5 and 5 give a largest of
    // 5 from the second run.
    if (!s.max_abs_delta || std::abs(c.delta) > *s.max_abs_delta) {
      s.max_abs_delta = std::abs(c.delta);
      s.max_abs_delta_run = b.run;
    }
    // McNemar's test takes the runs labelled in both files. A run labelled "Yes" that the baseline
    // predicts No and the variant Yes adds one to mcnemar_c; runs where both are right or both
    // wrong add to neither count.
    if (is_label(label_b) && is_label(label_v)) {
      ++s.labelled;
      const bool right_b = is_right(c.class_baseline);
      const bool right_v = is_right(c.class_variant);
      s.mcnemar_b += right_b && !right_v;
      s.mcnemar_c += !right_b && right_v;
    }
    // A wider set than McNemar's, since a label in one file is enough: with 6 runs labelled in
    // both files and 2 in one, the test is over 6 runs and precision and recall are over 8.
    if (is_label(label)) {
      // Scratch rows carrying just what precision and recall need. The left fields are filled
      // whichever body side is studied, which is why finish asks for Side::Left for the right side
      // too.
      ResultRow rb, rv;
      rb.left_observed = rv.left_observed = label;
      rb.left_prediction = c.prediction_baseline;
      rv.left_prediction = c.prediction_variant;
      labelled_baseline_.push_back(std::move(rb));
      labelled_variant_.push_back(std::move(rv));
    }
    return c;
  }

  SideSummary finish(std::vector<std::string>& warnings) {
    SideSummary& s = summary_;
    // Without a pair the mean stays unset, which also avoids dividing by zero; changes of 2, -5
    // and 5 give 2 / 3.
    if (s.runs > 0) s.mean_delta = sum_ / s.runs;
    s.mcnemar_p = stats::mcnemar_exact_p(s.mcnemar_b, s.mcnemar_c);
    // With no labelled run the four values stay unset, so that "nothing to measure" differs from a
    // measured 0.
    if (!labelled_baseline_.empty()) {
      std::tie(s.precision_baseline, s.recall_baseline) =
          calculate_precision_recall(labelled_baseline_, Side::Left);
      std::tie(s.precision_variant, s.recall_variant) =
          calculate_precision_recall(labelled_variant_, Side::Left);
    }
    if (!one_labelled_.empty()) {
      // One line for them all: a file without labels would give one per run.
      const bool one = one_labelled_.size() == 1;
      const std::string runs = short_list(one_labelled_);
      warnings.push_back(
          fmt::format("{} {} {} labelled on the {} side in one file only: {} left "
                      "out of McNemar's test",
                      one ? "run" : "runs", runs, one ? "is" : "are", side_key(side_),
                      one ? "it is" : "they are"));
    }
    return s;
  }

 private:
  Side side_;
  const ComparedSide& baseline_;
  const ComparedSide& variant_;
  SideSummary summary_;
  double sum_ = 0;
  std::vector<std::int64_t> one_labelled_;
  std::vector<ResultRow> labelled_baseline_, labelled_variant_;
};

}  // namespace

// The file name is left unset, and name_of words an empty one as the window's evaluation.
ResultFile evaluation_results(const Evaluation& e) {
  ResultFile f;
  f.kind = ResultSource::Evaluation;
  f.indicator = e.indicator_name;
  f.rows = e.rows;
  return f;
}

Comparison compare_results(const ResultFile& baseline, const ResultFile& variant,
                           HealthExclusion exclusion) {
  Comparison c;
  c.exclusion = exclusion;
  c.baseline = side_of(baseline);
  c.variant = side_of(variant);
  // Checked before any pairing, because distances and predictions of different indicators have no
  // meaningful difference. The sides are filled first since the message names them.
  if (baseline.indicator != variant.indicator) {
    throw ValueError(fmt::format(
        "{} holds results of the indicator \"{}\" and {} of \"{}\": a comparison needs two "
        "evaluations of one indicator.",
        name_of(c.baseline), message_text(baseline.indicator), name_of(c.variant),
        message_text(variant.indicator)));
  }
  for (const std::string& w : baseline.warnings) c.warnings.push_back(w);
  for (const std::string& w : variant.warnings) c.warnings.push_back(w);
  std::map<std::int64_t, const ResultRow*> in_variant;
  // emplace keeps the first row of a run number that occurs twice in the variant. The pointers
  // refer into variant.rows, which stays unchanged during the comparison.
  for (const ResultRow& r : variant.rows) in_variant.emplace(r.run, &r);
  std::map<std::int64_t, bool> in_baseline;
  SideStudy left(Side::Left, c.baseline, c.variant), right(Side::Right, c.baseline, c.variant);
  std::vector<RunWarning> differing;  // labels that differ between the files
  for (const ResultRow& b : baseline.rows) {
    // Recorded before the checks that may skip the run, so a run left out for its health is not
    // reported later as being in the variant only.
    in_baseline.emplace(b.run, true);
    const auto it = in_variant.find(b.run);
    if (it == in_variant.end()) {
      c.only_in_baseline.push_back(b.run);
      continue;
    }
    // One bad verdict removes the whole pair, from both body sides, so that no change is computed
    // from a run that is excluded in one file.
    if (left_out(b.health.verdict, exclusion) || left_out(it->second->health.verdict, exclusion)) {
      c.left_out.push_back(b.run);
      continue;
    }
    RunChange change;
    change.run = b.run;
    // Both studies add to the same list of differing labels, which becomes warning lines once the
    // loop has seen every pair.
    change.left = left.add(b, *it->second, differing);
    change.right = right.add(b, *it->second, differing);
    c.runs.push_back(change);
  }
  for (std::string& w : warning_lines(differing)) c.warnings.push_back(std::move(w));
  if (const auto line = left_out_line(c.left_out, exclusion)) c.warnings.push_back(*line);
  for (const ResultRow& v : variant.rows)
    if (!in_baseline.contains(v.run)) c.only_in_variant.push_back(v.run);
  // Must follow the loop, as finish reads the accumulated totals; its notes on runs labelled in
  // one file come last among the warnings, left before right.
  c.left = left.finish(c.warnings);
  c.right = right.finish(c.warnings);
  return c;
}

}  // namespace sm
