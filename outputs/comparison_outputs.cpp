/*
 * Draws a comparison's figure, builds its report around a second drawing of the same figure, and
 * puts the results in place in one commit. Everything is first written to temporary paths handed
 * out by the transaction, so an exception on the way means the commit is never reached.
 */
#include "outputs/comparison_outputs.h"

#include <filesystem>

#include "base/output_transaction.h"
#include "base/temporary_folder.h"
#include "base/write_all.h"
#include "figures/figure_drawer.h"
#include "report/comparison_report.h"
#include "report/html_page.h"
#include "study/comparison_figure.h"

namespace sm {

std::vector<std::string> save_comparison_outputs(
    const Comparison& comparison, const std::string& figure_path, const std::string& report_path,
    const std::string& command, const InputFiles& inputs, const std::atomic<bool>* cancel) {
  if (figure_path.empty() && report_path.empty()) return {};
  OutputTransaction out;
  out.protect(inputs);
  // Their folders are made as the evaluation's are, and go again on failure.
  for (const std::string& path : {figure_path, report_path}) {
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!path.empty() && !parent.empty()) out.make_folder(parent);
  }
  const Figure figure = comparison_figure(comparison);
  // The report takes its figure as SVG text, whatever format figure_path asks for, so that copy is
  // drawn into a folder of its own.
  const TemporaryFolder images;
  std::vector<FigureFile> drawn;
  if (!figure_path.empty())
    drawn.push_back({&figure, out.add(figure_path, "the comparison figure"), figure_path});
  std::string report_temp;
  if (!report_path.empty()) {
    report_temp = out.add(report_path, "the comparison report");
    drawn.push_back({&figure, images.file("figure.svg"), "the comparison report's figure"});
  }
  // Has to run before the report is built, which reads the SVG back. The entries hold pointers to
  // `figure`, which therefore must outlive this call.
  draw_figures(drawn, cancel);
  if (!report_path.empty()) {
    ComparisonReportContent content;
    content.comparison = &comparison;
    content.figure_svg = read_whole_file(images.file("figure.svg"));
    // A side without a file has no facts to list and is left out of the report's inputs.
    for (const ComparedSide* side : {&comparison.baseline, &comparison.variant})
      if (!side->file.empty()) content.inputs.push_back(file_facts(side->file, true));
    content.command = command;
    content.written_at = now_iso8601();
    write_file(report_temp, comparison_report(content), report_path);
  }
  return out.commit();
}

}  // namespace sm
