// A parameter's column standardised as the response surfaces use it:
// z = (x - mean) / sd with the sample standard deviation, computed on the
// values scaled by a power of two so that huge values do not overflow and
// tiny ones do not vanish (the scaling is exact: for ordinary values the
// numbers are those of the plain formulas, to the last bit).
#pragma once

#include <string>
#include <vector>

namespace sm::stats {

struct Standardisation {
  enum class Spread {
    Varies,
    Constant,            // every value the same (or fewer than two)
    BelowRepresentable,  // the values differ, but their deviation rounds to 0
    TooLarge,            // the deviation exceeds the largest double
  };
  Spread spread = Spread::Constant;
  double mean = 0, sd = 0;   // sd: 0 unless the spread is Varies
  double low = 0, high = 0;  // the range the values span
  // z of value i (every value when the spread is Varies, else 0).
  std::vector<double> z;
};

Standardisation standardise(const std::vector<double>& values);

// z of a value in the parameter's own units, also where x - mean would
// overflow.
double standardised(double x, double mean, double sd);

// Why a parameter named `name` cannot be standardised ("the parameter a
// does not vary"); empty when it can.
std::string spread_problem(const Standardisation& s, const std::string& name);

}  // namespace sm::stats
