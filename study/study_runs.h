// The runs the studies of a batch use: the calibration, the design study and
// the comparison leave out the runs whose health the exclusion names (by
// default the failed ones), and say which in one line. The evaluation's own
// results keep every run.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "inputs/health_limits.h"
#include "results/result_row.h"

namespace sm {

// Whether a run of this verdict is left out; "unknown" runs are kept.
bool left_out(Verdict verdict, HealthExclusion exclusion);

struct StudyRuns {
  std::vector<std::size_t> kept;            // indices of the rows used, in their order
  std::vector<std::int64_t> left_out_runs;  // the runs left out, in their order
};
StudyRuns study_runs(const std::vector<ResultRow>& rows, HealthExclusion exclusion);

// "2 runs are left out of the studies by their health (failed): 3, 53"; none when none are.
std::optional<std::string> left_out_line(const std::vector<std::int64_t>& runs,
                                         HealthExclusion exclusion);

}  // namespace sm
