// Random draws that are the same on every machine and every standard
// library: the bootstrap's resamples must give the same interval for the
// same file, whoever runs it.
#pragma once

#include <cstdint>
#include <random>

namespace sm::stats {

class Sampler {
 public:
  explicit Sampler(std::uint64_t seed) : engine_(seed) {}
  // A whole number in [0, n), n > 0, unbiased (the standard's distributions
  // are not specified to the bit, the engine is).
  std::uint64_t index(std::uint64_t n);
  // A real in [0, 1) with 53 random bits.
  double uniform();

 private:
  std::mt19937_64 engine_;
};

}  // namespace sm::stats
