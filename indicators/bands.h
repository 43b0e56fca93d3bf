// Prediction and band class of a side from its distance history.
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace sm {

inline std::string prediction_of(const std::vector<double>& distances) {
  return std::any_of(distances.begin(), distances.end(), [](double d) { return d < 0; }) ? "yes"
                                                                                         : "no";
}

// Bounds included ("yes" below neg, "critical" from neg to pos); "no" when the band is off.
inline std::string inclusive_band(double minimum, bool on, std::optional<double> neg,
                                  std::optional<double> pos) {
  if (!on) return "no";
  if (minimum < *neg) return "yes";
  if (minimum <= *pos) return "critical";
  return "no";
}

// Both bounds strict ("critical" from neg up to below pos); empty when the band is off.
inline std::string strict_band(double minimum, bool on, std::optional<double> neg,
                               std::optional<double> pos) {
  if (!on) return "";
  if (minimum < *neg) return "yes";
  if (minimum < *pos) return "critical";
  return "no";
}

inline double minimum_of(const std::vector<double>& v) {
  return *std::min_element(v.begin(), v.end());
}

}  // namespace sm
