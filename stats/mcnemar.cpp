#include "stats/mcnemar.h"

#include <algorithm>
#include <cmath>

namespace sm::stats {

double mcnemar_exact_p(std::int64_t b, std::int64_t c) {
  if (b < 0 || c < 0 || b + c == 0) return 1.0;
  const double n = static_cast<double>(b + c);
  const std::int64_t k = std::min(b, c);
  // The terms C(n, i) / 2^n for i = 0..k grow with i (k <= n / 2): summed
  // relative to the last, the largest, which then scales the sum.
  const auto log_term = [n](double i) {
    return std::lgamma(n + 1) - std::lgamma(i + 1) - std::lgamma(n - i + 1) - n * std::log(2.0);
  };
  const double last = log_term(static_cast<double>(k));
  double sum = 0;
  for (std::int64_t i = 0; i <= k; ++i) sum += std::exp(log_term(static_cast<double>(i)) - last);
  return std::min(1.0, 2.0 * std::exp(last) * sum);
}

}  // namespace sm::stats
