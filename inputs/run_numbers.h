// Run numbers as typed: "1, 4, 5", "3-10", "5,1-3,2".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sm {

// The numbers in typed order, duplicates kept; a value error on malformed text.
std::vector<std::int64_t> parse_input(const std::string& text);

}  // namespace sm
