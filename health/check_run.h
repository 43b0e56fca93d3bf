// The health of a run read from its folder alone, for a batch fresh off the
// cluster (no keyword file needed): what the evaluation would say of it.
#pragma once

#include <optional>
#include <string>

#include "health/run_health.h"

namespace sm {

// A binout that is missing or cannot be read makes the run failed, its
// reason the reader's message: one bad run does not stop the batch's check.
RunHealth check_run_health(const std::string& folder, std::optional<double> max_time,
                           const HealthLimits& limits);

}  // namespace sm
