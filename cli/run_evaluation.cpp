#include "cli/run_evaluation.h"

#include <unistd.h>

#include <chrono>
#include <memory>
#include <optional>

#include "cli/progress_line.h"
#include "cli/result_output.h"
#include "figures/figure_drawer.h"
#include "report/command_line.h"
#include "report/html_report.h"
#include "report/report_file.h"
#include "results/result_csv.h"
#include "results/result_json.h"
#include "study/calibration.h"
#include "study/calibration_figure.h"
#include "study/calibration_json.h"
#include "study/design_figure.h"
#include "study/design_json.h"
#include "study/design_study.h"

namespace sm::cli {

namespace {

// The calibrations of the evaluations, made once for the JSON and the figure.
class Calibrations {
 public:
  const std::vector<IndicatorCalibration>& of(const std::vector<Evaluation>& evaluations) {
    if (made_.empty()) {
      for (const Evaluation& e : evaluations) made_.emplace_back(calibrate(e));
    }
    return made_;
  }

 private:
  std::vector<IndicatorCalibration> made_;
};

}  // namespace

void run_evaluation(EvaluationRequest request, const EvaluateOptions& options, std::ostream& out,
                    std::ostream& err) {
  const std::vector<IndicatorKind> kinds = indicator_kinds(options, err);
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
    request.report_figures = [](const Evaluation& e) { return report_extra_figures(e); };
    request.make_report = [&options, &progress, cancel = request.cancel](
                              const Evaluation& e, const std::vector<std::string>& pngs) {
      ReportContent content = report_content(e, pngs);
      const auto hashed = [&progress](int done, int total) {
        if (progress) progress->hashing(done, total);
      };
      content.inputs =
          gather_input_facts(e.request, options.hash_inputs, options.jobs, hashed, cancel);
      content.command = shell_command(options.command_line);
      content.written_at = now_iso8601();
      return html_report(content);
    };
  }
  auto calibrations = std::make_shared<Calibrations>();
  if (!options.calibration.empty()) {
    request.extra_outputs.push_back({options.calibration, "the calibration",
                                     [calibrations](const std::vector<Evaluation>& e) {
                                       return calibration_json(calibrations->of(e));
                                     },
                                     nullptr});
  }
  if (!options.calibration_figure.empty()) {
    request.extra_outputs.push_back({options.calibration_figure, "the calibration figure", nullptr,
                                     [calibrations](const std::vector<Evaluation>& e) {
                                       return calibration_figure(calibrations->of(e));
                                     }});
  }
  if (!options.doe_json.empty()) {
    request.extra_outputs.push_back(
        {options.doe_json, "the parameters' study",
         [](const std::vector<Evaluation>& e) { return design_json(study_design(e.front())); },
         nullptr});
  }
  if (!options.doe_figure.empty()) {
    request.extra_outputs.push_back(
        {options.doe_figure, "the parameters' figure", nullptr,
         [](const std::vector<Evaluation>& e) { return design_figure(study_design(e.front())); }});
  }
  const std::vector<Evaluation> results = [&] {
    // The line goes before anything else is printed, also after a failure.
    struct Clear {
      ProgressLine* line;
      ~Clear() {
        if (line != nullptr) line->finish();
      }
    } clear{progress.get()};
    return evaluate_each(request, kinds);
  }();
  // Standard output carries the result table only.
  for (const Evaluation& result : results)
    for (const std::string& f : result.figures_written) err << "saved " << f << '\n';
  if (!options.curves.empty()) {
    std::size_t curves = 0;
    for (const Evaluation& result : results) curves += result.curves_written.size();
    err << "saved " << curves << " distance histories in " << options.curves << '\n';
  }
  if (!results.front().report_written.empty())
    err << "saved " << results.front().report_written << '\n';
  for (const ExtraOutput& extra : request.extra_outputs) err << "saved " << extra.path << '\n';
  // The warnings are about the runs and their inputs: the same for every indicator.
  for (const std::string& w : results.front().warnings) err << "warning: " << w << '\n';
  if (results.size() == 1) {
    const Evaluation& result = results.front();
    const JoinedColumns columns = design_columns(result);
    if (options.format == "csv") {
      out << result_table_csv(result.rows, &columns);
    } else if (options.format == "json") {
      write_result_json(out, result.indicator_name, result.rows, &columns);
    } else {
      print_result_table(out, result.rows);
    }
    return;
  }
  if (options.format == "csv") {
    print_result_tables_csv(out, results);
  } else if (options.format == "json") {
    print_result_jsons(out, results);
  } else {
    for (std::size_t k = 0; k < results.size(); ++k) {
      out << (k == 0 ? "" : "\n") << results[k].indicator_name << ":\n";
      print_result_table(out, results[k].rows);
    }
  }
}

}  // namespace sm::cli
