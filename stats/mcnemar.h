// McNemar's exact test of paired classifications: of the runs judged by two
// rules, b are right under the first only and c under the second only.
// Under "neither is better" each of the b + c discordant runs goes either
// way with probability one half.
#pragma once

#include <cstdint>

namespace sm::stats {

// The two-sided p-value min(1, 2 * sum_{i <= min(b, c)} C(b + c, i) / 2^(b + c));
// 1 when b + c = 0. Exact for any counts (summed in logarithms, so that
// thousands of discordant runs neither overflow nor underflow).
double mcnemar_exact_p(std::int64_t b, std::int64_t c);

}  // namespace sm::stats
