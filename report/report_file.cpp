/*
 * Draws a finished evaluation's figures into temporary PNG files, reads them back and writes the
 * report around their bytes. The figures travel as a plain list whose order alone tells which is
 * which, so report_extra_figures and report_content must test the same conditions in the same
 * order. The output transaction is committed last, after every step that can fail.
 */
#include "report/report_file.h"

#include "base/output_transaction.h"
#include "base/temporary_folder.h"
#include "base/write_all.h"
#include "figures/figure_drawer.h"
#include "report/html_report.h"
#include "study/calibration.h"
#include "study/calibration_figure.h"
#include "study/design_figure.h"

namespace sm {

std::vector<Figure> report_extra_figures(const Evaluation& evaluation) {
  std::vector<Figure> figures;
  if (has_observed_labels(evaluation.rows))
    figures.push_back(calibration_figure({calibrate(evaluation)}));
  if (evaluation.design) figures.push_back(design_figure(study_design(evaluation)));
  return figures;
}

ReportContent report_content(const Evaluation& evaluation, const std::vector<std::string>& pngs) {
  ReportContent content;
  content.evaluation = &evaluation;
  const auto png = [&pngs](std::size_t k) { return k < pngs.size() ? pngs[k] : std::string(); };
  content.superplot_png = png(0);
  content.scatter_png = png(1);
  // Images 0 and 1 are fixed; `next` moves on only past a figure that exists. With a parameter
  // table but no observed labels, the design figure is therefore image 2, not 3.
  std::size_t next = 2;
  if (has_observed_labels(evaluation.rows)) {
    content.calibration = calibrate(evaluation);
    content.calibration_png = png(next++);
  }
  if (evaluation.design) {
    content.design = study_design(evaluation);
    content.design_png = png(next++);
  }
  return content;
}

void save_report(const Evaluation& evaluation, const std::string& path, const std::string& command,
                 const std::atomic<bool>* cancel) {
  OutputTransaction out;
  // The inputs are registered before the target is added, so that the transaction knows them when
  // it is given the path.
  out.protect(evaluation.inputs);
  const std::string temp = out.add(path, "the report");
  const TemporaryFolder images;
  std::vector<Figure> shown = {report_figure(evaluation.superplot),
                               report_figure(evaluation.scatterplot)};
  for (const Figure& f : report_extra_figures(evaluation)) shown.push_back(report_figure(f));
  std::vector<FigureFile> files;
  files.reserve(shown.size());
  // Each entry points into `shown`, which must not grow from here on. The names count from 0 and
  // the messages from 1: the scatter figure is 1.png and "figure 2".
  for (std::size_t k = 0; k < shown.size(); ++k)
    files.push_back(
        {&shown[k], images.file(std::to_string(k) + ".png"),
         k == 0 ? "the report's superplot" : "the report's figure " + std::to_string(k + 1)});
  draw_figures(files, cancel);
  std::vector<std::string> pngs;
  pngs.reserve(files.size());
  for (const FigureFile& f : files) pngs.push_back(read_whole_file(f.path));
  ReportContent content = report_content(evaluation, pngs);
  // false leaves the binout files without a SHA-256, which spares reading them whole again.
  content.inputs = gather_input_facts(evaluation.request, false);
  content.command = command;
  content.written_at = now_iso8601();
  write_file(temp, html_report(content), path);
  out.commit();
}

}  // namespace sm
