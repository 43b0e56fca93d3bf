// "submarining-cli compare BASELINE VARIANT": what changed between two
// evaluations, each a result JSON (evaluate --format json) or a report.
#pragma once

#include <CLI/CLI.hpp>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/output_format.h"
#include "indicators/indicator_table.h"
#include "inputs/health_limits.h"

namespace sm::cli {

struct CompareOptions {
  std::string baseline, variant;
  // Chooses among the results of --indicator all; none when not given.
  std::optional<IndicatorKind> indicator;
  OutputFormat format = OutputFormat::Table;
  std::string figure, report;             // none when empty
  std::vector<std::string> command_line;  // as typed, for the report
  HealthExclusion health_exclusion = kDefaultHealthExclusion;
};

void add_compare_options(CLI::App& command, CompareOptions& options);

// Reads both, prints the comparison on `out` and writes the figure and the
// report (both or neither); "saved" lines and warnings go to `err`.
void run_compare(const CompareOptions& options, std::ostream& out, std::ostream& err,
                 const std::atomic<bool>* cancel);

}  // namespace sm::cli
