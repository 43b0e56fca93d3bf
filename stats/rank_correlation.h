// Spearman's rank correlation of two samples: Pearson's correlation of their
// ranks, tied values sharing the mean of their ranks; with a 95 % interval
// from Fisher's z, tanh(atanh(rho) -+ 1.959964 / sqrt(n - 3)).
#pragma once

#include <optional>
#include <vector>

#include "stats/discrimination.h"

namespace sm::stats {

// Ranks from 1, ties sharing their mean rank.
std::vector<double> average_ranks(const std::vector<double>& values);

struct RankCorrelation {
  double rho = 0;
  std::optional<Interval> interval;  // none for fewer than four pairs
};

// Nothing when either sample does not vary (no ranks to correlate) or there
// are fewer than two pairs.
std::optional<RankCorrelation> spearman(const std::vector<double>& x, const std::vector<double>& y);

}  // namespace sm::stats
