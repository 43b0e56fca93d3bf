// A fit, or why the data carry none ("the response does not vary"): an
// outcome of the data, told as a value, not a failure thrown and caught.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace sm::stats {

template <typename Fit>
struct Fitted {
  std::optional<Fit> fit;
  std::string why;  // when there is no fit

  static Fitted of(Fit f) { return {std::move(f), {}}; }
  static Fitted none(std::string reason) { return {std::nullopt, std::move(reason)}; }
  explicit operator bool() const { return fit.has_value(); }
};

}  // namespace sm::stats
