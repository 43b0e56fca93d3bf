/*
 * Reads a batch's results with its parameter table, evaluates the resulting study at the points of
 * a second table and prints the predictions as CSV or JSON. Point columns may come in any order,
 * since they are matched by name and rearranged before predict_points sees them. Predictions go to
 * `out` and warnings to `err`, so redirected output stays readable by a program.
 */
#include "cli/predict_command.h"

#include <fmt/format.h>

#include <algorithm>

#include "base/errors.h"
#include "base/utf8.h"
#include "cli/health_options.h"
#include "cli/indicator_option.h"
#include "study/next_runs_output.h"
#include "study/result_design.h"

namespace sm::cli {

void add_result_design_options(CLI::App& c, std::string& result, std::string& doe,
                               std::optional<IndicatorKind>& indicator) {
  c.add_option("RESULT", result,
               "Result JSON (evaluate --format json) or report (evaluate --report) of the batch")
      ->required();
  c.add_option("--doe", doe,
               "The batch's parameter table (.csv or .xlsx, column \"Simulation run\")")
      ->required();
  add_indicator_choice(c, indicator,
                       "The indicator where RESULT holds several (evaluate --indicator all)");
}

void add_predict_options(CLI::App& c, PredictOptions& o) {
  add_result_design_options(c, o.result, o.doe, o.indicator);
  c.add_option("--points", o.points,
               "The points (.csv or .xlsx): a column \"Simulation run\" and one per parameter")
      ->required();
  // Offers fewer names than output_format_names(), as there is no table form here. Both names are
  // in the format table, so the dereference finds a value.
  c.add_option_function<std::string>(
       "--format", [&o](const std::string& name) { o.format = *output_format_from(name); },
       "Output on standard output: csv or json")
      ->check(CLI::IsMember({"csv", "json"}));
  add_health_exclusion_option(c, o.health_exclusion);
}

void run_predict(const PredictOptions& o, std::ostream& out, std::ostream& err,
                 const std::atomic<bool>* cancel) {
  std::vector<std::string> warnings;
  const DesignStudy d = read_result_design(o.result, o.doe, indicator_name(o.indicator),
                                           o.health_exclusion, warnings, cancel);
  const DesignTable points = read_design_table(o.points, cancel);
  // The points' columns in the table's order.
  std::vector<std::size_t> column;
  // Finds, for each study parameter, its position among the points' columns. With study parameters
  // a, b and point columns b, c, a, `column` becomes 2, 0. The extra column c is ignored, while a
  // missing parameter stops the command.
  for (const std::string& p : d.parameters) {
    const auto it = std::find(points.parameters.begin(), points.parameters.end(), p);
    if (it == points.parameters.end())
      throw LookupError(fmt::format("{} has no column of numbers \"{}\", a parameter of {}.",
                                    o.points, message_text(p), o.doe));
    column.push_back(static_cast<std::size_t>(it - points.parameters.begin()));
  }
  std::vector<std::int64_t> runs;
  std::vector<std::vector<double>> x;
  // runs and x grow together, so runs[i] belongs to x[i]. With `column` at 2, 0, a row holding 5,
  // 7, 9 becomes 9, 5.
  for (const auto& [run, row] : points.rows) {
    runs.push_back(run);
    std::vector<double> v;
    v.reserve(column.size());
    for (const std::size_t c : column) v.push_back(row.values[c]);
    x.push_back(std::move(v));
  }
  const std::vector<ProposedPoint> predicted = predict_points(d, runs, x);
  // Points that call for an extrapolation warning are still predicted. The warnings are printed
  // after this, so if the prediction throws, the error appears without them.
  if (auto outside = extrapolation_warning(d, runs, x)) warnings.push_back(std::move(*outside));
  for (const std::string& w : warnings) err << "warning: " << w << '\n';
  out << (o.format == OutputFormat::Json ? predictions_json(predicted)
                                         : predictions_csv(d.parameters, predicted));
}

}  // namespace sm::cli
