// What the health check of a run reads of its binout without a keyword
// file: glstat's energies and the end of the nodal history, in one pass.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "runs/glstat_record.h"

namespace sm {

struct SolverRecord {
  std::optional<GlstatRecord> glstat;  // cut as an evaluation cuts it; none without glstat
  std::optional<double> history_end;   // nodout's last time, else glstat's; none without either
  std::vector<std::string> files;      // the binout files read
};

// The run's binout: glstat up to the last state an evaluation with
// `max_time` evaluates (all without it), and nodout's times. Errors as a
// load of the run gives them (no binout file, a damaged one).
SolverRecord load_solver_record(const std::string& folder, std::optional<double> max_time,
                                GlstatUse use = GlstatUse::Health);

}  // namespace sm
