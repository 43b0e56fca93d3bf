#include "cli/run_evaluation.h"

#include <unistd.h>

#include <chrono>
#include <memory>

#include "cli/progress_line.h"
#include "cli/result_output.h"
#include "figures/figure_drawer.h"
#include "report/command_line.h"
#include "report/html_report.h"
#include "results/result_csv.h"

namespace sm::cli {

void run_evaluation(EvaluationRequest request, const EvaluateOptions& options, std::ostream& out,
                    std::ostream& err) {
  // Progress only for a person watching a terminal.
  std::unique_ptr<ProgressLine> progress;
  if (::isatty(STDERR_FILENO) != 0 && !options.quiet) {
    progress = std::make_unique<ProgressLine>(err, [] {
      return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
          .count();
    });
    request.progress = [&progress](int done, int total) { progress->runs(done, total); };
    request.writing = [&progress] { progress->writing(); };
  }
  // Each figure is drawn by a process of its own, which Ctrl-C stops at once.
  request.save_figures = [](const std::vector<FigureFile>& figures,
                            const std::atomic<bool>* cancel) { draw_figures(figures, cancel); };
  request.curves_dir = options.curves;
  if (!options.report.empty()) {
    request.report_path = options.report;
    request.make_report = [&options, &progress](const Evaluation& e, const std::string& superplot,
                                                const std::string& scatter) {
      ReportContent content;
      content.evaluation = &e;
      content.superplot_png = superplot;
      content.scatter_png = scatter;
      const auto hashed = [&progress](int done, int total) {
        if (progress) progress->hashing(done, total);
      };
      content.inputs = gather_input_facts(e.request, options.hash_inputs, options.jobs, hashed);
      content.command = shell_command(options.command_line);
      content.written_at = now_iso8601();
      return html_report(content);
    };
  }
  const Evaluation result = [&] {
    // The line goes before anything else is printed, also after a failure.
    struct Clear {
      ProgressLine* line;
      ~Clear() {
        if (line != nullptr) line->finish();
      }
    } clear{progress.get()};
    return evaluate(request);
  }();
  // Standard output carries the result table only.
  for (const std::string& f : result.figures_written) err << "saved " << f << '\n';
  if (!options.curves.empty()) {
    err << "saved " << result.curves_written.size() << " distance histories in " << options.curves
        << '\n';
  }
  if (!result.report_written.empty()) err << "saved " << result.report_written << '\n';
  for (const std::string& w : result.warnings) err << "warning: " << w << '\n';
  if (options.format == "csv") {
    out << result_table_csv(result.rows);
  } else if (options.format == "json") {
    print_result_json(out, result.indicator_name, result.rows);
  } else {
    print_result_table(out, result.rows);
  }
}

}  // namespace sm::cli
