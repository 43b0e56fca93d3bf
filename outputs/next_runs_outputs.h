// The next runs' files: the CSV of the proposals, their JSON and figure,
// written together or not at all, never over a file they were made from.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "base/input_files.h"
#include "study/next_runs.h"

namespace sm {

// `csv_path` is required; `json_path` and `figure_path` may be empty (not
// written). Returns the files written, in that order.
std::vector<std::string> save_next_runs(const DesignStudy& study, const NextRuns& next,
                                        const std::string& csv_path, const std::string& json_path,
                                        const std::string& figure_path, const InputFiles& inputs,
                                        const std::atomic<bool>* cancel);

}  // namespace sm
