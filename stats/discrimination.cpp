/*
 * Measures how well a score separates positive from negative observations, with low scores
 * speaking for positive. The ROC curve and the best threshold come from one walk over the sorted
 * scores that counts both kinds up to each distinct value. The AUC comes from rank sums, and its
 * interval from repeating that on resampled scores. These functions first require at least one
 * observation of each kind, whereas rates compares given predictions and accepts any mix.
 */
#include "stats/discrimination.h"

#include <algorithm>
#include <cmath>

#include "base/errors.h"
#include "stats/sampling.h"

namespace sm::stats {

namespace {

struct Counts {
  std::int64_t positives = 0, negatives = 0;
};

// Besides counting, this guards the divisions by either count in the callers, which is why some
// call it and drop the result.
Counts counts(const std::vector<Observation>& obs) {
  Counts c;
  for (const Observation& o : obs) (o.positive ? c.positives : c.negatives) += 1;
  if (c.positives == 0 || c.negatives == 0)
    throw ValueError("a discrimination needs observations of both kinds");
  return c;
}

// The AUC of scores given apart: ranks of the pooled, sorted scores with
// ties sharing their mean rank. `pooled` is reused between calls.
double auc_of(const std::vector<double>& positives, const std::vector<double>& negatives,
              std::vector<std::pair<double, bool>>& pooled) {
  pooled.clear();
  for (const double s : positives) pooled.emplace_back(s, true);
  for (const double s : negatives) pooled.emplace_back(s, false);
  std::sort(pooled.begin(), pooled.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  double rank_sum = 0;  // of the positives, ranks from 1
  for (std::size_t i = 0; i < pooled.size();) {
    std::size_t j = i;
    std::size_t in_group = 0;
    while (j < pooled.size() && pooled[j].first == pooled[i].first) {
      in_group += pooled[j].second ? 1 : 0;
      ++j;
    }
    // i is zero-based and j is one past the group: for i = 1 and j = 3 the ranks are 2 and 3, and
    // 0.5 * (1 + 1 + 3) = 2.5.
    const double mean_rank = 0.5 * static_cast<double>(i + 1 + j);  // of ranks i+1 .. j
    rank_sum += mean_rank * static_cast<double>(in_group);
    i = j;
  }
  const auto n1 = static_cast<double>(positives.size());
  const auto n0 = static_cast<double>(negatives.size());
  // Pairs in which the positive scores higher, ties one half; the AUC counts the others.
  const double higher = rank_sum - n1 * (n1 + 1) / 2;
  // With positives 1, 3 and negatives 2, 4 the positive ranks sum to 4, less 3 leaves 1 pair with
  // the positive higher, and the AUC is (4 - 1) / 4 = 0.75.
  return (n1 * n0 - higher) / (n1 * n0);
}

// Quantile p of sorted values, linear between order statistics.
double quantile(const std::vector<double>& sorted, double p) {
  // Of 5 values, p = 0.1 gives h = 0.4, a point 40 percent of the way from the first to the
  // second. At p = 1 there is no next value, so the last is returned.
  const double h = (static_cast<double>(sorted.size()) - 1) * p;
  const auto lo = static_cast<std::size_t>(std::floor(h));
  if (lo + 1 >= sorted.size()) return sorted.back();
  return sorted[lo] + (h - static_cast<double>(lo)) * (sorted[lo + 1] - sorted[lo]);
}

}  // namespace

std::vector<RocPoint> roc_curve(const std::vector<Observation>& observations) {
  const Counts n = counts(observations);
  std::vector<Observation> sorted = observations;
  std::sort(sorted.begin(), sorted.end(),
            [](const Observation& a, const Observation& b) { return a.score < b.score; });
  std::vector<RocPoint> curve;
  std::int64_t tp = 0, fp = 0;
  for (std::size_t i = 0; i < sorted.size();) {
    const double c = sorted[i].score;
    // A whole group of equal scores is counted before its point is added, since no threshold can
    // split it. The curve therefore has one point per distinct score and ends at (1, 1).
    for (; i < sorted.size() && sorted[i].score == c; ++i) (sorted[i].positive ? tp : fp) += 1;
    curve.push_back({static_cast<double>(fp) / static_cast<double>(n.negatives),
                     static_cast<double>(tp) / static_cast<double>(n.positives), c});
  }
  return curve;
}

double auc(const std::vector<Observation>& observations) {
  (void)counts(observations);
  std::vector<double> positives, negatives;
  for (const Observation& o : observations) (o.positive ? positives : negatives).push_back(o.score);
  std::vector<std::pair<double, bool>> pooled;
  return auc_of(positives, negatives, pooled);
}

Interval auc_interval(const std::vector<Observation>& observations, int resamples,
                      std::uint64_t seed, double level) {
  (void)counts(observations);
  std::vector<double> positives, negatives;
  for (const Observation& o : observations) (o.positive ? positives : negatives).push_back(o.score);
  Sampler sampler(seed);
  std::vector<double> aucs;
  aucs.reserve(static_cast<std::size_t>(std::max(resamples, 1)));
  std::vector<double> p(positives.size()), q(negatives.size());
  std::vector<std::pair<double, bool>> pooled;
  for (int b = 0; b < resamples; ++b) {
    // Each kind is drawn with replacement from its own scores and keeps its size, so no resample
    // can lack one kind.
    for (double& s : p) s = positives[sampler.index(positives.size())];
    for (double& s : q) s = negatives[sampler.index(negatives.size())];
    aucs.push_back(auc_of(p, q, pooled));
  }
  std::sort(aucs.begin(), aucs.end());
  // A level of 0.95 takes the quantiles 0.025 and 0.975.
  return {quantile(aucs, (1 - level) / 2), quantile(aucs, (1 + level) / 2)};
}

Threshold best_threshold(const std::vector<Observation>& observations) {
  const Counts n = counts(observations);
  std::vector<Observation> sorted = observations;
  std::sort(sorted.begin(), sorted.end(),
            [](const Observation& a, const Observation& b) { return a.score < b.score; });
  // Youden's index times n1 * n0, in whole numbers: ties are exact.
  std::int64_t tp = 0, fp = 0;
  std::int64_t best = 0;
  bool found = false;
  Threshold result;
  for (std::size_t i = 0; i < sorted.size();) {
    const double c = sorted[i].score;
    for (; i < sorted.size() && sorted[i].score == c; ++i) (sorted[i].positive ? tp : fp) += 1;
    // With 3 of 4 positives and 1 of 5 negatives at or below c this is 3 * 5 - 1 * 4 = 11, which
    // is 0.55 times 20.
    const std::int64_t j = tp * n.negatives - fp * n.positives;
    // The strict comparison keeps the lowest score among equals, and found lets the first
    // candidate in even when its index is negative.
    if (!found || j > best) {
      found = true;
      best = j;
      result = {c, static_cast<double>(tp) / static_cast<double>(n.positives),
                1 - static_cast<double>(fp) / static_cast<double>(n.negatives)};
    }
  }
  return result;
}

Rates rates(const std::vector<Observation>& observations, const std::vector<bool>& predicted) {
  std::int64_t tp = 0, fn = 0, tn = 0, fp = 0;
  // Pairs are matched by position; entries beyond the shorter list are ignored.
  for (std::size_t i = 0; i < observations.size() && i < predicted.size(); ++i) {
    if (observations[i].positive) {
      (predicted[i] ? tp : fn) += 1;
    } else {
      (predicted[i] ? fp : tn) += 1;
    }
  }
  // A kind that does not occur gives 0 instead of a division by zero.
  const auto share = [](std::int64_t a, std::int64_t b) {
    return a + b == 0 ? 0.0 : static_cast<double>(a) / static_cast<double>(a + b);
  };
  return {share(tp, fn), share(tn, fp)};
}

}  // namespace sm::stats
