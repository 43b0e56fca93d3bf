/*
 * Turns a fixed list of colour names into RGB components between 0 and 1, throwing ValueError for
 * other names.
 */
#include "figures/figure.h"

#include "base/errors.h"

namespace sm {

Color Color::named(const std::string& n) {
  if (n == "red") return {1, 0, 0, n, false};
  if (n == "green") return {0, 0.5, 0, n, false};
  if (n == "orange") return {1, 0.647, 0, n, false};
  if (n == "blue") return {0, 0, 1, n, false};
  // The given spelling is kept, so "grey" and "gray" compare unequal.
  if (n == "grey" || n == "gray") return {0.5, 0.5, 0.5, n, false};
  if (n == "black") return {0, 0, 0, n, false};
  throw ValueError("unknown colour " + n);
}

}  // namespace sm
