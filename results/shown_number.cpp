#include "results/shown_number.h"

#include <fmt/format.h>

#include <cmath>

namespace sm {

std::string shown_number(double value) {
  if (!std::isfinite(value)) return "n/a";
  std::string text = fmt::format("{:.{}f}", value, kShownDecimals);
  // A value that rounds to zero from below is zero, not "-0.000".
  if (text.find_first_not_of("-0.") == std::string::npos && text.front() == '-') text.erase(0, 1);
  return text;
}

}  // namespace sm
