/*
 * Ranking sorts indices rather than values and then walks the runs of equal values; the
 * correlation ranks both samples that way and takes Pearson's coefficient of the ranks, giving
 * nothing for a constant sample. The interval comes last because it needs the finished rho.
 */
#include "stats/rank_correlation.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace sm::stats {

std::vector<double> average_ranks(const std::vector<double>& values) {
  std::vector<std::size_t> order(values.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return values[a] < values[b]; });
  std::vector<double> ranks(values.size());
  for (std::size_t i = 0; i < order.size();) {
    std::size_t j = i;
    while (j < order.size() && values[order[j]] == values[order[i]]) ++j;
    // With values {3, 1, 3} the order is 1, 0, 2; the two 3s span i = 1 to j = 3 and share 0.5 *
    // (2 + 3) = 2.5.
    const double mean = 0.5 * static_cast<double>(i + 1 + j);  // of ranks i+1 .. j
    for (std::size_t k = i; k < j; ++k) ranks[order[k]] = mean;
    i = j;
  }
  return ranks;
}

std::optional<RankCorrelation> spearman(const std::vector<double>& x,
                                        const std::vector<double>& y) {
  const std::size_t n = std::min(x.size(), y.size());
  if (n < 2) return std::nullopt;
  const std::vector<double> rx = average_ranks(x), ry = average_ranks(y);
  const double mean = 0.5 * static_cast<double>(n + 1);  // of any ranking
  double sxy = 0, sxx = 0, syy = 0;
  for (std::size_t i = 0; i < n; ++i) {
    sxy += (rx[i] - mean) * (ry[i] - mean);
    sxx += (rx[i] - mean) * (rx[i] - mean);
    syy += (ry[i] - mean) * (ry[i] - mean);
  }
  if (!(sxx > 0) || !(syy > 0)) return std::nullopt;
  RankCorrelation r;
  r.rho = std::clamp(sxy / std::sqrt(sxx * syy), -1.0, 1.0);
  // At n = 3 the half-width would divide by zero, so three pairs or fewer leave the interval
  // empty.
  if (n > 3) {
    // |rho| = 1 gives an infinite z: the interval is the point itself.
    const double z = std::atanh(std::clamp(r.rho, -1.0 + 1e-15, 1.0 - 1e-15));
    const double half = 1.959964 / std::sqrt(static_cast<double>(n) - 3);
    r.interval = Interval{std::tanh(z - half), std::tanh(z + half)};
    if (std::abs(r.rho) == 1.0) r.interval = Interval{r.rho, r.rho};
  }
  return r;
}

}  // namespace sm::stats
