// What the user chooses to mark in a model: the lap belt's parts, both ASIS
// nodes and, for the local indicators, the three nodes the local frame
// follows.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace sm {

// A belt node farther than this from the bounding box of the other belt
// nodes is named in a warning (the model's length unit: mm in body models).
inline constexpr double kDefaultOutlierDistance = 100.0;

struct FrameNodes {
  std::int64_t origin = 0, y_end = 0, z_end = 0;
};

struct KeyChoice {
  std::vector<std::int64_t> belt_parts;  // part IDs, in the order given
  std::int64_t left_asis = 0, right_asis = 0;
  std::optional<FrameNodes> frame;  // where 99999900, 99999901 and 99999902 go
  double outlier_distance = kDefaultOutlierDistance;
};

}  // namespace sm
