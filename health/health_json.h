// A run's health and the limits as JSON, the same in `health --format json`
// and in the rows of `evaluate --format json` and of a report.
#pragma once

#include <ostream>

#include "health/run_health.h"
#include "inputs/health_limits.h"

namespace sm {

// The members `"health": ..., "reasons": [...], "figures": {...}`, to go into
// an object of the caller's (without braces).
void write_health_members(std::ostream& out, const RunHealth& health);

// {"energy_ratio": 0.1, ...}
void write_limits_json(std::ostream& out, const HealthLimits& limits);

}  // namespace sm
