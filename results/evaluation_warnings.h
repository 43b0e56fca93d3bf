// Every warning of an evaluation, for the window's list and the command
// line's stderr.
#pragma once

#include <string>
#include <vector>

#include "results/run_record.h"

namespace sm {

// A group's warnings are told one by one up to this many runs, else in one line.
inline constexpr std::size_t kWarningsOneByOne = 3;

// Each run's warnings in evaluation order (a group of more than
// kWarningsOneByOne runs in one line, where its first was), then one line
// about label cells other than "Yes", "No" and empty (they count as not given).
std::vector<std::string> evaluation_warnings(const std::vector<RunRecord>& records);

// The lines of warnings in their order, a group of more than
// kWarningsOneByOne in one line where its first was.
std::vector<std::string> warning_lines(const std::vector<RunWarning>& warnings);

}  // namespace sm
