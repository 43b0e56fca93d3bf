/*
 * Proposes the next runs to simulate from the results so far and their parameter table.
 * run_suggest reads both into a DesignStudy, settles the box to search, has suggest_next_runs
 * choose the runs and saves them. The "saved" lines and warnings go to err, the two summary values
 * to out. The options must have been filled first, as add_suggest_options binds them to the
 * command line.
 */
#include "cli/suggest_command.h"

#include "cli/health_options.h"
#include "cli/indicator_option.h"
#include "cli/predict_command.h"
#include "outputs/next_runs_outputs.h"
#include "results/shown_number.h"
#include "study/result_design.h"

namespace sm::cli {

void add_suggest_options(CLI::App& c, SuggestOptions& o) {
  add_result_design_options(c, o.result, o.doe, o.indicator);
  c.add_option("--count", o.count, "How many runs to propose")->required();
  c.add_option("--out", o.out,
               "The proposed runs (.csv: \"Simulation run\", the parameters, then mu, sigma and U "
               "per side)")
      ->required();
  c.add_option("--bounds", o.bounds,
               "The box to propose in (.csv or .xlsx: \"Parameter\", \"Min\", \"Max\" and an "
               "optional \"Step\"); default: each parameter's range in the table");
  c.add_option("--json", o.json,
               "The proposals with the models and the expected misclassified share");
  c.add_option("--figure", o.figure,
               "Both sides' risk maps with the runs made and proposed (.png, .pdf or .svg)");
  add_health_exclusion_option(c, o.health_exclusion);
}

void run_suggest(const SuggestOptions& o, std::ostream& out, std::ostream& err,
                 const std::atomic<bool>* cancel) {
  std::vector<std::string> warnings;
  const DesignStudy d = read_result_design(o.result, o.doe, indicator_name(o.indicator),
                                           o.health_exclusion, warnings, cancel);
  // Without a bounds file the box comes from the table itself; with one, its rows are matched to
  // the study's parameters.
  const std::vector<ParameterBound> bounds =
      o.bounds.empty() ? table_bounds(d)
                       : bounds_of(read_bounds_table(o.bounds), d.parameters, o.bounds);
  // Numbering goes on after the last run made: with last_run 40 the value passed is 41.
  const NextRuns next = suggest_next_runs(d, bounds, o.count, d.last_run + 1, cancel);
  InputFiles inputs;
  inputs.add(o.result, "the results");
  inputs.add(o.doe, "the parameter table");
  if (!o.bounds.empty()) inputs.add(o.bounds, "the bounds");
  for (const std::string& f : save_next_runs(d, next, o.out, o.json, o.figure, inputs, cancel))
    err << "saved " << f << '\n';
  // Warnings from reading come before those of the proposal, and both are printed only once the
  // files are saved.
  warnings.insert(warnings.end(), next.warnings.begin(), next.warnings.end());
  for (const std::string& w : warnings) err << "warning: " << w << '\n';
  // The text in brackets spells out the limit 2, so it must change together with kNextRunsEnoughU.
  out << "expected misclassified share before the new runs: "
      << shown_number(next.expected_misclassified)
      << "\nleast U over the box: " << shown_number(next.least_u)
      << (next.least_u > kNextRunsEnoughU ? " (above 2 everywhere: the edge is known)\n" : "\n");
}

}  // namespace sm::cli
