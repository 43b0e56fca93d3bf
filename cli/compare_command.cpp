#include "cli/compare_command.h"

#include <fmt/format.h>

#include <algorithm>

#include "cli/compare_output.h"
#include "indicators/evaluation.h"
#include "report/command_line.h"
#include "report/comparison_report.h"
#include "results/result_file.h"
#include "study/comparison.h"
#include "study/comparison_csv.h"
#include "study/comparison_json.h"

namespace sm::cli {

namespace {

// The name results carry for an indicator's key ("nn-global": "Nearest Node Global").
std::string display_name(const std::string& key) {
  for (const IndicatorKind kind : {IndicatorKind::NNGlobal, IndicatorKind::NNLocal,
                                   IndicatorKind::VezidLocal, IndicatorKind::VezidGlobal}) {
    if (key == indicator_key(kind)) {
      std::string name = indicator_stem(kind);
      std::replace(name.begin(), name.end(), '_', ' ');
      return name;
    }
  }
  return key;
}

}  // namespace

void add_compare_options(CLI::App& c, CompareOptions& o) {
  c.add_option("BASELINE", o.baseline,
               "Result JSON (evaluate --format json) or report (evaluate --report) of the "
               "baseline")
      ->required();
  c.add_option("VARIANT", o.variant, "The same of the variant")->required();
  c.add_option("--indicator", o.indicator,
               "The indicator to compare where a file holds several (evaluate --indicator all)")
      ->check(CLI::IsMember({"nn-global", "nn-local", "vezid-local", "vezid-global"}));
  c.add_option("--format", o.format, "Output on standard output: table, csv or json")
      ->check(CLI::IsMember({"table", "csv", "json"}));
  c.add_option("--figure", o.figure,
               "Figure of variant against baseline minimal distance per side (.png, .pdf or .svg)");
  c.add_option("--report", o.report, "HTML report of the comparison");
}

void run_compare(const CompareOptions& o, std::ostream& out, std::ostream& err,
                 const std::atomic<bool>* cancel) {
  const std::optional<std::string> indicator =
      o.indicator.empty() ? std::nullopt : std::optional(display_name(o.indicator));
  const ResultFile baseline = read_result_file(o.baseline, indicator, cancel);
  const ResultFile variant = read_result_file(o.variant, indicator, cancel);
  const Comparison comparison = compare_results(baseline, variant);
  InputFiles inputs;
  inputs.add(o.baseline, "the baseline");
  inputs.add(o.variant, "the variant");
  for (const std::string& f : save_comparison_outputs(
           comparison, o.figure, o.report, shell_command(o.command_line), inputs, cancel))
    err << "saved " << f << '\n';
  for (const std::string& w : comparison.warnings) err << "warning: " << w << '\n';
  if (o.format == "csv") {
    out << comparison_csv(comparison);
  } else if (o.format == "json") {
    out << comparison_json(comparison);
  } else {
    print_comparison_table(out, comparison);
  }
}

}  // namespace sm::cli
