// Every warning of an evaluation, for the window's list and the command
// line's stderr.
#pragma once

#include <string>
#include <vector>

#include "results/run_record.h"

namespace sm {

// Each run's warnings in evaluation order, then one line about label cells
// other than "Yes", "No" and empty (they count as not given).
std::vector<std::string> evaluation_warnings(const std::vector<RunRecord>& records);

}  // namespace sm
