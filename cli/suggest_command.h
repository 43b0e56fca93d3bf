// "submarining-cli suggest RESULT --doe DOE --count N --out NEXT.csv": the
// next runs to simulate, where the safe region's edge is least certain.
#pragma once

#include <CLI/CLI.hpp>
#include <atomic>
#include <optional>
#include <ostream>
#include <string>

#include "indicators/indicator_table.h"
#include "inputs/health_limits.h"

namespace sm::cli {

struct SuggestOptions {
  std::string result, doe, out, bounds, json, figure;  // bounds, json, figure: none when empty
  int count = 0;
  std::optional<IndicatorKind> indicator;
  HealthExclusion health_exclusion = kDefaultHealthExclusion;
};

void add_suggest_options(CLI::App& command, SuggestOptions& options);
// Writes NEXT.csv (and the JSON and figure asked for); "saved" lines, the
// expected misclassified share and warnings go to `err`.
void run_suggest(const SuggestOptions& options, std::ostream& out, std::ostream& err,
                 const std::atomic<bool>* cancel);

}  // namespace sm::cli
