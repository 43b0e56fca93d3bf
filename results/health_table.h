// The health of a batch's runs as a table: the `health` subcommand's CSV and
// JSON, and the lines the report and the command line show of the runs that
// are not ok.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "health/run_health.h"
#include "inputs/health_limits.h"

namespace sm {

struct CheckedRun {
  std::int64_t run = 0;
  RunHealth health;
};

// "Simulation run", "Health", "Reasons" (joined by "; "), then the figures.
std::string health_csv(const std::vector<CheckedRun>& runs);

// {"runs": [{"run": N, "health": ..., "reasons": [...], "figures": {...}}], "limits": {...}}
void write_health_json(std::ostream& out, const std::vector<CheckedRun>& runs,
                       const HealthLimits& limits);

// "12 runs: 8 ok, 3 suspect, 1 failed"; verdicts no run has are left out.
std::string health_counts(const std::vector<CheckedRun>& runs);

// The reasons of a run in one line.
std::string reasons_text(const RunHealth& health);

}  // namespace sm
