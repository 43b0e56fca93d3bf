// A comparison as the terminal shows it: a line per run in both under short
// headers, the runs on one side only, and a summary per side.
#pragma once

#include <ostream>

#include "study/comparison.h"

namespace sm::cli {

void print_comparison_table(std::ostream& out, const Comparison& comparison);

}  // namespace sm::cli
