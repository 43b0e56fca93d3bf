// What one run's evaluation reports beside its result row.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sm {

struct RunNotes {
  // Per evaluated step, the ID of the belt node each side's distance is taken to.
  std::vector<std::int64_t> left_nodes, right_nodes;
  // Input that counted for less than the user may think; no result changes.
  std::vector<std::string> warnings;
};

}  // namespace sm
