#include "report/report_file.h"

#include "base/output_transaction.h"
#include "base/temporary_folder.h"
#include "base/write_all.h"
#include "figures/figure_drawer.h"
#include "report/html_report.h"

namespace sm {

void save_report(const Evaluation& evaluation, const std::string& path, const std::string& command,
                 const std::atomic<bool>* cancel) {
  OutputTransaction out;
  const std::string temp = out.add(path, "the report");
  const TemporaryFolder images;
  const Figure superplot = report_figure(evaluation.superplot);
  const Figure scatter = report_figure(evaluation.scatterplot);
  draw_figures({{&superplot, images.file("superplot.png"), "the report's superplot"},
                {&scatter, images.file("scatter.png"), "the report's scatter-plot figure"}},
               cancel);
  ReportContent content;
  content.evaluation = &evaluation;
  content.superplot_png = read_whole_file(images.file("superplot.png"));
  content.scatter_png = read_whole_file(images.file("scatter.png"));
  content.inputs = gather_input_facts(evaluation.request, false);
  content.command = command;
  content.written_at = now_iso8601();
  write_file(temp, html_report(content), path);
  out.commit();
}

}  // namespace sm
