// "submarining-cli evaluate": the window's evaluation without the window.
#pragma once

#include <CLI/CLI.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "base/threads.h"
#include "cli/output_format.h"
#include "indicators/evaluation.h"
#include "outputs/output_plan.h"

namespace sm::cli {

// The options as given, before they become a request: texts that name a
// choice are the choice's enumeration once parsed.
struct EvaluateOptions {
  IndicatorKind indicator = IndicatorKind::NNGlobal;
  bool all_indicators = false;  // --indicator all
  std::string run_dir, parent_dir, runs;
  bool keep_order = false;
  std::string key, key_name;
  double max_time = 0;
  std::string labels;
  std::vector<std::string> label;  // RUN=LEFT,RIGHT
  std::optional<double> neg_threshold, pos_threshold;
  bool use_max_z = true;  // --z-select max
  std::string pretensioning;
  std::vector<std::string> pretensioning_time;  // RUN=T
  std::optional<std::int64_t> x_min, x_max;
  std::string out, superplot_name, scatterplot_name, workbook_name;
  int jobs = default_jobs();  // every hardware thread
  OutputFormat format = OutputFormat::Table;
  std::string curves;                     // folder of the distance histories; none when empty
  bool quiet = false;                     // no progress line
  std::string report;                     // the HTML report; none when empty
  bool hash_inputs = false;               // the report gives every binout file's SHA-256
  std::vector<std::string> command_line;  // as typed, for the report
  std::string calibration;                // the calibration as JSON; none when empty
  std::string calibration_figure;         // its figure; none when empty
  std::string doe;                        // a parameter table joined to the runs; none when empty
  std::string doe_json, doe_figure;       // the parameters' study: JSON, figure
  HealthLimits health_limits;
  HealthExclusion health_exclusion = kDefaultHealthExclusion;
};

void add_evaluate_options(CLI::App& command, EvaluateOptions& options);

// The request the options describe; CLI::ValidationError for bad usage, a
// value error for names that --indicator all cannot give.
EvaluationRequest make_request(const EvaluateOptions& options);

// The indicators to evaluate: the one named, or with "all" every one, less
// those that need pretensioning times when none are given (a line on `err`
// says so).
std::vector<IndicatorKind> indicator_kinds(const EvaluateOptions& options, std::ostream& err);

// Where the options ask the results to go.
OutputPlan output_plan(const EvaluateOptions& options);

}  // namespace sm::cli
