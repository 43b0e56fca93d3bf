/*
 * Builds Halton points by mirroring the digits of each point's index about the radix point, with a
 * different prime as the base of each dimension.
 */
#include "stats/halton.h"

#include <cstdint>

namespace sm::stats {

namespace {

std::vector<std::uint64_t> first_primes(std::size_t count) {
  std::vector<std::uint64_t> primes;
  for (std::uint64_t candidate = 2; primes.size() < count; ++candidate) {
    bool prime = true;
    for (const std::uint64_t p : primes) {
      // A composite candidate has a prime factor no larger than its root, so the search can stop
      // here.
      if (p * p > candidate) break;
      if (candidate % p == 0) {
        prime = false;
        break;
      }
    }
    if (prime) primes.push_back(candidate);
  }
  return primes;
}

// Index 6 in base 2 has the digits 110; mirrored they are 0.011, so the value is 0.25 + 0.125 =
// 0.375.
double radical_inverse(std::uint64_t index, std::uint64_t base) {
  double value = 0;
  double digit_weight = 1.0 / static_cast<double>(base);
  for (; index > 0; index /= base) {
    value += static_cast<double>(index % base) * digit_weight;
    digit_weight /= static_cast<double>(base);
  }
  return value;
}

}  // namespace

std::vector<double> halton_points(std::size_t count, std::size_t dimensions) {
  const std::vector<std::uint64_t> primes = first_primes(dimensions);
  std::vector<double> points(count * dimensions);
  for (std::size_t i = 0; i < count; ++i)
    for (std::size_t d = 0; d < dimensions; ++d)
      points[i * dimensions + d] = radical_inverse(i + 1, primes[d]);
  return points;
}

}  // namespace sm::stats
