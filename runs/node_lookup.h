// The columns of a run's nodal arrays that hold given nodes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace sm {

// Column of the first occurrence of a node ID, or npos.
std::size_t column_of(const std::vector<std::int64_t>& ids, std::int64_t id);

std::array<std::size_t, 2> get_ASIS_indices(const std::vector<std::int64_t>& ids,
                                            std::int64_t l_asis, std::int64_t r_asis);
std::vector<std::size_t> get_belt_node_indices(const std::vector<std::int64_t>& ids,
                                               const std::vector<std::int64_t>& belt);

}  // namespace sm
