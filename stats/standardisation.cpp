/*
 * Standardises one parameter column and words the reason when that cannot be done. standardise
 * makes one pass for range and magnitude, a second for the scaled values and their mean, then the
 * deviation decides the spread. Its early returns leave z all zero and sd 0, so callers must look
 * at spread before they use either. spread_problem turns that spread into a message.
 */
#include "stats/standardisation.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace sm::stats {

Standardisation standardise(const std::vector<double>& x) {
  Standardisation s;
  const std::size_t n = x.size();
  s.z.assign(n, 0.0);
  if (n == 0) return s;
  double largest = 0;
  s.low = s.high = x[0];
  for (const double v : x) {
    largest = std::max(largest, std::abs(v));
    s.low = std::min(s.low, v);
    s.high = std::max(s.high, v);
  }
  // |u| < 1: sums of n of them, and of their squares, stay finite.
  int exponent = 0;
  (void)std::frexp(largest, &exponent);
  // For 2, 4, 6 the largest is 0.75 * 2^3, so u is 0.25, 0.5, 0.75 with mean 0.5 and sd 0.25;
  // unscaled these are 4 and 2, and z is -1, 0, 1.
  std::vector<double> u(n);
  double mean = 0;
  for (std::size_t i = 0; i < n; ++i) {
    u[i] = std::ldexp(x[i], -exponent);
    mean += u[i];
  }
  mean /= static_cast<double>(n);
  s.mean = std::ldexp(mean, exponent);
  // Spread is still its default, Constant, here; a single value also ends this way, before n - 1
  // would divide by zero.
  if (n < 2 || s.low == s.high) return s;
  double ss = 0;
  for (const double v : u) ss += (v - mean) * (v - mean);
  const double sd = std::sqrt(ss / static_cast<double>(n - 1));
  const double unscaled = std::ldexp(sd, exponent);
  if (!(sd > 0) || !(unscaled > 0)) {
    s.spread = Standardisation::Spread::BelowRepresentable;
    return s;
  }
  // Possible although every input is finite: -1.7e308 and 1.7e308 have a deviation of about
  // 2.4e308.
  if (!std::isfinite(unscaled)) {
    s.spread = Standardisation::Spread::TooLarge;
    return s;
  }
  s.spread = Standardisation::Spread::Varies;
  s.sd = unscaled;
  for (std::size_t i = 0; i < n; ++i) s.z[i] = (u[i] - mean) / sd;
  return s;
}

double standardised(double x, double mean, double sd) {
  const double z = (x - mean) / sd;
  // With x = 1.5e308, mean = -1.5e308 and sd = 1e308 the difference overflows, while the separate
  // quotients give 1.5 + 1.5 = 3.
  return std::isfinite(z) ? z : x / sd - mean / sd;
}

std::string spread_problem(const Standardisation& s, const std::string& name) {
  switch (s.spread) {
    case Standardisation::Spread::Varies:
      return "";
    case Standardisation::Spread::Constant:
      return fmt::format("the parameter {} does not vary", name);
    case Standardisation::Spread::BelowRepresentable:
      return fmt::format(
          "the parameter {} varies by less than a double can represent: it cannot be "
          "standardised",
          name);
    case Standardisation::Spread::TooLarge:
      return fmt::format(
          "the parameter {} has values too large to standardise: its standard deviation exceeds "
          "the largest double",
          name);
  }
  return "";
}

}  // namespace sm::stats
