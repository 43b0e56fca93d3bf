/*
 * Declares the options for comparing two result files and runs the comparison. Both files are read
 * with the same indicator choice, compared, saved as figure and report where asked for, and only
 * then printed in the chosen format. Notes and warnings go to `err`, so `out` carries nothing but
 * the comparison.
 */
#include "cli/compare_command.h"

#include <fmt/format.h>

#include <algorithm>

#include "cli/compare_output.h"
#include "cli/health_options.h"
#include "cli/indicator_option.h"
#include "indicators/evaluation.h"
#include "outputs/comparison_outputs.h"
#include "report/command_line.h"
#include "results/result_file.h"
#include "study/comparison.h"
#include "study/comparison_csv.h"
#include "study/comparison_json.h"

namespace sm::cli {

void add_compare_options(CLI::App& c, CompareOptions& o) {
  c.add_option("BASELINE", o.baseline,
               "Result JSON (evaluate --format json) or report (evaluate --report) of the "
               "baseline")
      ->required();
  c.add_option("VARIANT", o.variant, "The same of the variant")->required();
  add_indicator_choice(c, o.indicator,
                       "The indicator to compare where a file holds several (evaluate --indicator "
                       "all)");
  // CLI11 runs the check before this function, so the dereference only meets names from
  // output_format_names().
  c.add_option_function<std::string>(
       "--format", [&o](const std::string& name) { o.format = *output_format_from(name); },
       "Output on standard output: table, csv or json")
      ->check(CLI::IsMember(output_format_names()));
  c.add_option("--figure", o.figure,
               "Figure of variant against baseline minimal distance per side (.png, .pdf or .svg)");
  c.add_option("--report", o.report, "HTML report of the comparison");
  add_health_exclusion_option(c, o.health_exclusion);
}

void run_compare(const CompareOptions& o, std::ostream& out, std::ostream& err,
                 const std::atomic<bool>* cancel) {
  // Results name their indicator as people read it ("Nearest Node Global").
  const std::optional<std::string> indicator = indicator_name(o.indicator);
  const ResultFile baseline = read_result_file(o.baseline, indicator, cancel);
  const ResultFile variant = read_result_file(o.variant, indicator, cancel);
  // The order of the arguments matters: deltas are variant minus baseline, so swapping the two
  // turns every sign and every flip around.
  const Comparison comparison = compare_results(baseline, variant, o.health_exclusion);
  InputFiles inputs;
  inputs.add(o.baseline, "the baseline");
  inputs.add(o.variant, "the variant");
  // Saving comes before printing: if it throws, `out` has received nothing, and no comparison is
  // shown for a command that failed.
  for (const std::string& f : save_comparison_outputs(
           comparison, o.figure, o.report, shell_command(o.command_line), inputs, cancel))
    err << "saved " << f << '\n';
  for (const std::string& w : comparison.warnings) err << "warning: " << w << '\n';
  switch (o.format) {
    case OutputFormat::Csv:
      out << comparison_csv(comparison);
      break;
    case OutputFormat::Json:
      out << comparison_json(comparison);
      break;
    case OutputFormat::Table:
      print_comparison_table(out, comparison);
      break;
  }
}

}  // namespace sm::cli
