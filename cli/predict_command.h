// "submarining-cli predict RESULT --doe DOE --points POINTS.csv": the
// chosen models of the parameters' study at given points, per point and
// side mu, sigma, U = |mu| / sigma and the predicted class.
#pragma once

#include <CLI/CLI.hpp>
#include <atomic>
#include <optional>
#include <ostream>
#include <string>

#include "cli/output_format.h"
#include "indicators/indicator_table.h"
#include "inputs/health_limits.h"

namespace sm::cli {

struct PredictOptions {
  std::string result, doe, points;
  std::optional<IndicatorKind> indicator;
  OutputFormat format = OutputFormat::Csv;
  HealthExclusion health_exclusion = kDefaultHealthExclusion;
};

void add_predict_options(CLI::App& command, PredictOptions& options);
void run_predict(const PredictOptions& options, std::ostream& out, std::ostream& err,
                 const std::atomic<bool>* cancel);

// The options RESULT, --doe and --indicator that predict and suggest share.
void add_result_design_options(CLI::App& command, std::string& result, std::string& doe,
                               std::optional<IndicatorKind>& indicator);

}  // namespace sm::cli
