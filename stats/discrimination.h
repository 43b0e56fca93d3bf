// How well a score separates two kinds of observations, where a smaller
// score means more risk (a minimal distance: the smaller, the likelier the
// pelvis slid under the belt). The rule "positive when score <= c" for every
// threshold c gives the ROC curve; the AUC is the share of (positive,
// negative) pairs in which the positive has the smaller score, ties counting
// one half.
#pragma once

#include <cstdint>
#include <vector>

namespace sm::stats {

struct Observation {
  double score;   // finite
  bool positive;  // the outcome that the score should foretell
};

struct RocPoint {
  double fpr, tpr;  // false- and true-positive rates of the rule
  double threshold;
};

struct Interval {
  double low = 0, high = 0;
};

// The rule "positive when score <= c" at every distinct score c, ascending.
// Needs at least one observation of each kind.
std::vector<RocPoint> roc_curve(const std::vector<Observation>& observations);

// The AUC (Mann-Whitney), from ranks: n log n. Needs both kinds.
double auc(const std::vector<Observation>& observations);

// The AUC's interval by a stratified bootstrap: `resamples` times the
// positives and the negatives are each drawn again with replacement, in
// their own numbers, and the AUC computed; the interval is the percentile
// interval of those AUCs (quantiles (1 - level) / 2 and (1 + level) / 2,
// interpolated linearly between order statistics). Draws from `seed` only:
// the same observations give the same interval.
Interval auc_interval(const std::vector<Observation>& observations, int resamples,
                      std::uint64_t seed, double level = 0.95);

struct Threshold {
  double threshold = 0;
  double sensitivity = 0, specificity = 0;
};

// The threshold with the largest Youden index (sensitivity + specificity -
// 1) among the distinct scores; the smaller one on ties.
Threshold best_threshold(const std::vector<Observation>& observations);

// Sensitivity and specificity of given predictions (true: positive).
struct Rates {
  double sensitivity = 0, specificity = 0;
};
Rates rates(const std::vector<Observation>& observations, const std::vector<bool>& predicted);

}  // namespace sm::stats
