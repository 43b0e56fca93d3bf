// The health check's options, the same for evaluate and health: one per
// limit of the limit table, and for evaluate the runs the studies leave out.
#pragma once

#include <CLI/CLI.hpp>

#include "inputs/health_limits.h"

namespace sm::cli {

void add_health_limit_options(CLI::App& command, HealthLimits& limits);
void add_health_exclusion_option(CLI::App& command, HealthExclusion& exclusion);

}  // namespace sm::cli
