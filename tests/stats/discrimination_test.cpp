// ROC, AUC, its bootstrap interval and the best threshold, against counting
// every pair and every threshold by hand.
#include "stats/discrimination.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "base/errors.h"
#include "stats/sampling.h"

namespace sm::stats {
namespace {

// Scores on a coarse grid, so that ties are common, positives lower on the whole.
std::vector<Observation> made_up(int n, std::uint32_t seed) {
  std::mt19937 engine(seed);
  std::vector<Observation> obs;
  for (int i = 0; i < n; ++i) {
    const bool positive = engine() % 3 == 0;
    const double score =
        std::round((positive ? -4.0 : 3.0) + 8.0 * static_cast<double>(engine() % 1000) / 1000.0);
    obs.push_back({score, positive});
  }
  obs.push_back({-1, true});
  obs.push_back({-1, false});  // a tie across the kinds
  return obs;
}

double auc_by_pairs(const std::vector<Observation>& obs) {
  double favourable = 0, pairs = 0;
  for (const Observation& p : obs) {
    if (!p.positive) continue;
    for (const Observation& q : obs) {
      if (q.positive) continue;
      favourable += p.score < q.score ? 1.0 : p.score == q.score ? 0.5 : 0.0;
      pairs += 1;
    }
  }
  return favourable / pairs;
}

TEST(Discrimination, AucAndRocAgainstEveryPairAndThreshold) {
  for (const std::uint32_t seed : {1u, 2u, 3u}) {
    const std::vector<Observation> obs = made_up(60, seed);
    EXPECT_NEAR(auc(obs), auc_by_pairs(obs), 1e-12) << seed;
    std::vector<double> distinct;
    for (const Observation& o : obs) distinct.push_back(o.score);
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    const std::vector<RocPoint> roc = roc_curve(obs);
    ASSERT_EQ(roc.size(), distinct.size());
    double best_j = -2;
    Threshold best;
    for (std::size_t k = 0; k < distinct.size(); ++k) {
      double tp = 0, fp = 0, pos = 0, neg = 0;
      for (const Observation& o : obs) {
        (o.positive ? pos : neg) += 1;
        if (o.score <= distinct[k]) (o.positive ? tp : fp) += 1;
      }
      EXPECT_EQ(roc[k].threshold, distinct[k]);
      EXPECT_DOUBLE_EQ(roc[k].tpr, tp / pos);
      EXPECT_DOUBLE_EQ(roc[k].fpr, fp / neg);
      const double j = tp / pos + (1 - fp / neg) - 1;
      if (j > best_j + 1e-12) {  // the smaller threshold on ties
        best_j = j;
        best = {distinct[k], tp / pos, 1 - fp / neg};
      }
    }
    const Threshold t = best_threshold(obs);
    EXPECT_EQ(t.threshold, best.threshold);
    EXPECT_DOUBLE_EQ(t.sensitivity, best.sensitivity);
    EXPECT_DOUBLE_EQ(t.specificity, best.specificity);
  }
}

// The bootstrap drawn again here, with the pairs counted: the same interval;
// and the same observations give it again.
TEST(Discrimination, BootstrapIntervalIsTheStratifiedPercentileInterval) {
  const std::vector<Observation> obs = made_up(40, 7);
  const Interval a = auc_interval(obs, 500, 99);
  const Interval b = auc_interval(obs, 500, 99);
  EXPECT_EQ(a.low, b.low);
  EXPECT_EQ(a.high, b.high);
  std::vector<double> positives, negatives;
  for (const Observation& o : obs) (o.positive ? positives : negatives).push_back(o.score);
  Sampler sampler(99);
  std::vector<double> aucs;
  for (int r = 0; r < 500; ++r) {
    std::vector<Observation> resample;
    for (std::size_t i = 0; i < positives.size(); ++i)
      resample.push_back({positives[sampler.index(positives.size())], true});
    for (std::size_t i = 0; i < negatives.size(); ++i)
      resample.push_back({negatives[sampler.index(negatives.size())], false});
    aucs.push_back(auc_by_pairs(resample));
  }
  std::sort(aucs.begin(), aucs.end());
  // Quantiles 0.025 and 0.975 between order statistics: 499 * p.
  const auto q = [&](double p) {
    const double h = 499 * p;
    const auto lo = static_cast<std::size_t>(h);
    return aucs[lo] + (h - static_cast<double>(lo)) * (aucs[lo + 1] - aucs[lo]);
  };
  EXPECT_NEAR(a.low, q(0.025), 1e-12);
  EXPECT_NEAR(a.high, q(0.975), 1e-12);
  EXPECT_LE(a.low, auc(obs));
  EXPECT_GE(a.high, auc(obs));
}

TEST(Discrimination, EdgeCases) {
  // Perfectly separated: AUC 1, its interval a point, the best threshold between the kinds.
  const std::vector<Observation> separated = {{-3, true}, {-2, true}, {1, false}, {4, false}};
  EXPECT_EQ(auc(separated), 1.0);
  const Interval i = auc_interval(separated, 200, 1);
  EXPECT_EQ(i.low, 1.0);
  EXPECT_EQ(i.high, 1.0);
  const Threshold t = best_threshold(separated);
  EXPECT_EQ(t.threshold, -2);
  EXPECT_EQ(t.sensitivity, 1);
  EXPECT_EQ(t.specificity, 1);
  // All scores equal: an AUC of one half, one ROC point.
  const std::vector<Observation> flat = {{0, true}, {0, false}, {0, false}};
  EXPECT_EQ(auc(flat), 0.5);
  EXPECT_EQ(roc_curve(flat).size(), 1u);
  // One kind only: a value error, never NaN.
  EXPECT_THROW(auc({{1, true}, {2, true}}), ValueError);
  EXPECT_THROW(best_threshold({{1, false}}), ValueError);
  // The rates of given predictions.
  const Rates r = rates(separated, {true, false, false, true});
  EXPECT_EQ(r.sensitivity, 0.5);
  EXPECT_EQ(r.specificity, 0.5);
}

}  // namespace
}  // namespace sm::stats
