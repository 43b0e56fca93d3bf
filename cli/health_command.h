// "submarining-cli health": the health of a run or a batch from the run
// folders alone (no keyword file), for a batch fresh off the cluster.
#pragma once

#include <CLI/CLI.hpp>
#include <atomic>
#include <optional>
#include <ostream>
#include <string>

#include "cli/output_format.h"
#include "inputs/health_limits.h"

namespace sm::cli {

struct HealthOptions {
  std::string run_dir, parent_dir, runs;
  std::optional<double> max_time;
  OutputFormat format = OutputFormat::Table;
  HealthLimits limits;
};

void add_health_options(CLI::App& command, HealthOptions& options);

// Checks each run and prints the table (or CSV or JSON) on `out`.
void run_health(const HealthOptions& options, std::ostream& out, const std::atomic<bool>* cancel);

}  // namespace sm::cli
