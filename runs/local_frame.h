// Coordinates in the local frame of three reference nodes: per step, origin
// at node 99999900, y axis toward 99999901, z axis toward 99999902, x = y x z.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "runs/simulation_data.h"

namespace sm {

// The three nodes of the local frame: origin, y end, z end.
inline constexpr std::int64_t kOriginId = 99999900;
inline constexpr std::int64_t kYEndId = 99999901;
inline constexpr std::int64_t kZEndId = 99999902;

// Columns of the origin, y-end and z-end nodes.
std::array<std::size_t, 3> get_local_CoSy(const std::vector<std::int64_t>& ids);

// Local coordinates (T x columns.size() each) of the given columns: per step,
// R^-1 (p - origin) with R = [y x z | y | z] from the reference columns.
struct LocalPoints {
  std::size_t count = 0;  // columns
  // Step by column; every value is written by global_to_local (not zeroed first).
  std::unique_ptr<double[]> x, y, z;
};
LocalPoints global_to_local(const RunData& run, const std::array<std::size_t, 3>& frame,
                            const std::vector<std::size_t>& columns);

}  // namespace sm
