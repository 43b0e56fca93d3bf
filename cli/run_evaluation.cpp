#include "cli/run_evaluation.h"

#include <unistd.h>

#include <chrono>
#include <memory>

#include "cli/progress_line.h"
#include "cli/result_output.h"
#include "figures/figure_drawer.h"
#include "outputs/evaluation_outputs.h"
#include "report/command_line.h"
#include "results/result_csv.h"
#include "results/result_json.h"

namespace sm::cli {

void run_evaluation(const EvaluationRequest& request, const EvaluateOptions& options,
                    std::ostream& out, std::ostream& err, const std::atomic<bool>* cancel) {
  const std::vector<IndicatorKind> kinds = indicator_kinds(options, err);
  // Progress only for a person watching a terminal.
  std::unique_ptr<ProgressLine> progress;
  if (::isatty(STDERR_FILENO) != 0 && !options.quiet) {
    progress = std::make_unique<ProgressLine>(err, [] {
      return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
          .count();
    });
  }
  EvaluationControl control;
  control.cancel = cancel;
  OutputControl output_control;
  output_control.cancel = cancel;
  // Each figure is drawn by a process of its own, which Ctrl-C stops at once.
  output_control.draw = [](const std::vector<FigureFile>& figures, const std::atomic<bool>* stop) {
    draw_figures(figures, stop);
  };
  if (progress) {
    control.progress = [&progress](int done, int total) { progress->runs(done, total); };
    output_control.writing = [&progress] { progress->writing(); };
    output_control.hashing = [&progress](int done, int total) { progress->hashing(done, total); };
  }
  OutputPlan plan = output_plan(options);
  plan.report_command = shell_command(options.command_line);
  WrittenOutputs written;
  const std::vector<Evaluation> results = [&] {
    // The line goes before anything else is printed, also after a failure.
    struct Clear {
      ProgressLine* line;
      ~Clear() {
        if (line != nullptr) line->finish();
      }
    } clear{progress.get()};
    // Every output is named, and every name checked, before a run is read.
    EvaluationOutputs outputs(plan, request, kinds, output_control);
    std::vector<Evaluation> evaluated = evaluate_each(request, kinds, control);
    written = outputs.write(evaluated);
    return evaluated;
  }();
  // Standard output carries the result table only.
  for (const auto& figures : written.figures)
    for (const std::string& f : figures) err << "saved " << f << '\n';
  if (!options.curves.empty())
    err << "saved " << written.curves << " distance histories in " << options.curves << '\n';
  if (!written.report.empty()) err << "saved " << written.report << '\n';
  for (const std::string& study : written.studies) err << "saved " << study << '\n';
  // The warnings are about the runs and their inputs: the same for every indicator.
  for (const std::string& w : results.front().warnings) err << "warning: " << w << '\n';
  for (const std::string& w : written.warnings) err << "warning: " << w << '\n';
  if (results.size() == 1) {
    const Evaluation& result = results.front();
    const JoinedColumns columns = design_columns(result);
    switch (options.format) {
      case OutputFormat::Csv:
        out << result_table_csv(result.rows, &columns);
        break;
      case OutputFormat::Json:
        write_result_json(out, result.indicator_name, result.rows, &columns);
        break;
      case OutputFormat::Table:
        print_result_table(out, result.rows);
        break;
    }
    return;
  }
  switch (options.format) {
    case OutputFormat::Csv:
      print_result_tables_csv(out, results);
      break;
    case OutputFormat::Json:
      print_result_jsons(out, results);
      break;
    case OutputFormat::Table:
      for (std::size_t k = 0; k < results.size(); ++k) {
        out << (k == 0 ? "" : "\n") << results[k].indicator_name << ":\n";
        print_result_table(out, results[k].rows);
      }
      break;
  }
}

}  // namespace sm::cli
