#include "stats/sampling.h"

#include <limits>

namespace sm::stats {

std::uint64_t Sampler::index(std::uint64_t n) {
  // Draws above the largest multiple of n are drawn again: every index has
  // the same chance.
  const std::uint64_t limit =
      std::numeric_limits<std::uint64_t>::max() - std::numeric_limits<std::uint64_t>::max() % n;
  std::uint64_t draw = 0;
  do {
    draw = engine_();
  } while (draw >= limit);
  return draw % n;
}

double Sampler::uniform() { return static_cast<double>(engine_() >> 11) * 0x1.0p-53; }

}  // namespace sm::stats
