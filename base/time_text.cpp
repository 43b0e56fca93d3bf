/*
 * Formats as a float when that loses nothing, giving the shortest round-trip digits.
 */
#include "base/time_text.h"

#include <fmt/format.h>

namespace sm {

std::string time_text(double t) {
  const auto f = static_cast<float>(t);
  if (static_cast<double>(f) == t) return fmt::format("{}", f);
  return fmt::format("{}", t);
}

}  // namespace sm
