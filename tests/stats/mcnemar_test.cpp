// McNemar's exact p-value against the binomial sum counted out with
// Pascal's triangle (exact in doubles up to 50 discordant runs).
#include "stats/mcnemar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace sm::stats {
namespace {

TEST(McNemar, ExactPAgainstPascalsTriangle) {
  std::vector<std::vector<double>> pascal = {{1}};
  for (int n = 1; n <= 50; ++n) {
    std::vector<double> row(static_cast<std::size_t>(n + 1), 1);
    for (int i = 1; i < n; ++i)
      row[static_cast<std::size_t>(i)] = pascal.back()[static_cast<std::size_t>(i - 1)] +
                                         pascal.back()[static_cast<std::size_t>(i)];
    pascal.push_back(row);
  }
  for (int b = 0; b <= 25; ++b) {
    for (int c = 0; c <= 25; ++c) {
      const int n = b + c;
      double tail = 0;
      for (int i = 0; i <= std::min(b, c); ++i)
        tail += pascal[static_cast<std::size_t>(n)][static_cast<std::size_t>(i)];
      const double expected = n == 0 ? 1.0 : std::min(1.0, 2 * tail / std::ldexp(1.0, n));
      EXPECT_NEAR(mcnemar_exact_p(b, c), expected, 1e-12 * std::max(expected, 1e-300))
          << b << " " << c;
    }
  }
  // Known values: all five discordant runs one way; an even split.
  EXPECT_DOUBLE_EQ(mcnemar_exact_p(0, 5), 0.0625);
  EXPECT_DOUBLE_EQ(mcnemar_exact_p(3, 3), 1.0);
  EXPECT_DOUBLE_EQ(mcnemar_exact_p(0, 0), 1.0);
}

// Thousands of discordant runs: no overflow, no underflow to a wrong value.
TEST(McNemar, LargeCountsStayFiniteAndSymmetric) {
  const double p = mcnemar_exact_p(1000, 1100);
  EXPECT_GT(p, 0.0);
  EXPECT_LT(p, 0.05);
  EXPECT_DOUBLE_EQ(p, mcnemar_exact_p(1100, 1000));
  // Far in the tail: tiny, but a number.
  const double tiny = mcnemar_exact_p(0, 3000);
  EXPECT_GE(tiny, 0.0);
  EXPECT_LT(tiny, 1e-300);
  EXPECT_EQ(mcnemar_exact_p(2000, 2000), 1.0);
}

}  // namespace
}  // namespace sm::stats
