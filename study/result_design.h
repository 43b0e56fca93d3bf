// The parameters' study of results read back from a file (a result JSON or
// a report, as `compare` takes them) and a parameter table: what `predict`
// and `suggest` start from.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "inputs/design_table.h"
#include "inputs/health_limits.h"
#include "results/result_file.h"
#include "study/design_study.h"

namespace sm {

// A value error when the results are of another batch than the table (no
// run of theirs has a row in it) or name no indicator this program has; a
// lookup error naming the run when only some have none. The join's
// warnings go to `warnings`.
DesignStudy study_result_design(const ResultFile& results, const DesignTable& table,
                                HealthExclusion exclusion, std::vector<std::string>& warnings);

// The same from the files: `indicator` (a display name) chooses among the
// results of several indicators.
DesignStudy read_result_design(const std::string& result_path, const std::string& table_path,
                               const std::optional<std::string>& indicator,
                               HealthExclusion exclusion, std::vector<std::string>& warnings,
                               const std::atomic<bool>* cancel);

}  // namespace sm
