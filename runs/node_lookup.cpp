/*
 * Translates node IDs into columns of the nodal arrays. The first occurrence counts when an ID is
 * repeated, in the single search as well as in the map for belts. column_of reports a missing ID
 * as npos, while the two functions for ASIS and belt nodes throw, so their results hold only valid
 * columns.
 */
#include "runs/node_lookup.h"

#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <unordered_map>

#include "base/errors.h"

namespace sm {

std::size_t column_of(const std::vector<std::int64_t>& ids, std::int64_t id) {
  const auto it = std::find(ids.begin(), ids.end(), id);
  return it == ids.end() ? std::string::npos : static_cast<std::size_t>(it - ids.begin());
}

std::array<std::size_t, 2> get_ASIS_indices(const std::vector<std::int64_t>& ids,
                                            std::int64_t l_asis, std::int64_t r_asis) {
  std::array<std::size_t, 2> out{};
  const std::int64_t wanted[] = {l_asis, r_asis};
  for (int i = 0; i < 2; ++i) {
    out[static_cast<std::size_t>(i)] = column_of(ids, wanted[i]);
    if (out[static_cast<std::size_t>(i)] == std::string::npos) {
      throw ValueError(
          fmt::format("ASIS node ID {} not found in node_ids of the binout files.", wanted[i]));
    }
  }
  return out;
}

std::vector<std::size_t> get_belt_node_indices(const std::vector<std::int64_t>& ids,
                                               const std::vector<std::int64_t>& belt) {
  // One pass over the IDs into a map keeps this linear for large models.
  std::unordered_map<std::int64_t, std::size_t> first;
  first.reserve(ids.size());
  // emplace leaves an existing entry alone, so IDs 7, 9, 7 map 7 to column 0, as column_of would.
  for (std::size_t i = 0; i < ids.size(); ++i) first.emplace(ids[i], i);
  std::vector<std::size_t> out;
  out.reserve(belt.size());
  // The result follows the order of the belt list, and an ID listed twice gives its column twice;
  // callers that need each node once must filter.
  for (const std::int64_t id : belt) {
    const auto it = first.find(id);
    if (it == first.end())
      throw ValueError(fmt::format("Belt node ID {} not found in node_ids.", id));
    out.push_back(it->second);
  }
  return out;
}

}  // namespace sm
