// Each run's distance histories as a CSV file of its own
// (run_<number>_distances.csv): time, both distances and, when known, the
// belt node each distance is taken to.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "base/input_files.h"
#include "results/run_record.h"

namespace sm {

// "run_<number>_distances.csv": the file name of a run's distance histories.
std::string distance_curves_name(std::int64_t run);

// "time,left,right[,left_node,right_node]" and one line per step.
std::string distance_curves_csv(const RunRecord& record);

// Writes a file per run into `dir` (created when missing), all or none; a
// run listed twice has one file; a file that is one of `inputs` is refused.
// Stops with Cancelled, having written nothing, once *cancel turns true.
// Returns the paths written.
std::vector<std::string> write_distance_curves(const std::string& dir,
                                               const std::vector<RunRecord>& records,
                                               const std::atomic<bool>* cancel = nullptr,
                                               const InputFiles* inputs = nullptr);

}  // namespace sm
