// A comparison's outputs: its figure and its report, written together or
// not at all, never over a file it was made from.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "base/input_files.h"
#include "study/comparison.h"

namespace sm {

// Draws the figure into `figure_path` and writes the report to
// `report_path` (either may be empty: not written), both or neither; an
// output that is one of `inputs` is refused first. Returns the files
// written, in that order.
std::vector<std::string> save_comparison_outputs(
    const Comparison& comparison, const std::string& figure_path, const std::string& report_path,
    const std::string& command, const InputFiles& inputs, const std::atomic<bool>* cancel);

}  // namespace sm
