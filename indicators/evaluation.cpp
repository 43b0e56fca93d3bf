#include "indicators/evaluation.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <set>
#include <utility>

#include "base/errors.h"
#include "base/output_transaction.h"
#include "base/temporary_folder.h"
#include "base/write_all.h"
#include "figures/figure_formats.h"
#include "indicators/nn3_global.h"
#include "indicators/nn3_local.h"
#include "indicators/vezid.h"
#include "results/detail_workbook.h"
#include "results/distance_curves.h"

namespace sm {

namespace {

namespace fs = std::filesystem;

bool blank(const std::string& s) { return s.find_first_not_of(" \t\r\n\v\f") == std::string::npos; }

std::unique_ptr<BaseIndicator> make_indicator(const EvaluationRequest& r) {
  switch (r.kind) {
    case IndicatorKind::NNGlobal:
      return std::make_unique<NN3_Global>(r.settings, r.use_max_z);
    case IndicatorKind::NNLocal:
      return std::make_unique<NN3_Local>(r.settings);
    case IndicatorKind::VezidLocal:
      return std::make_unique<VezidLocal>(r.settings, r.pretensioning_time,
                                          r.pretensioning_time_excel_file);
    case IndicatorKind::VezidGlobal:
      return std::make_unique<VezidGlobal>(r.settings, r.pretensioning_time,
                                           r.pretensioning_time_excel_file);
  }
  throw ValueError("unknown indicator");
}

}  // namespace

Figure report_figure(const Figure& figure) {
  // About 12 megapixels at most: a 400-run superplot is 5 x 3 inches a cell.
  constexpr double kPixels = 12e6;
  Figure copy = figure;
  const double square_inches = figure.width_in * figure.height_in;
  if (square_inches > 0) {
    const int fits = static_cast<int>(std::floor(std::sqrt(kPixels / square_inches)));
    copy.dpi = std::min(figure.dpi, std::max(20, fits));
  }
  return copy;
}

bool uses_local_frame(IndicatorKind kind) {
  return kind == IndicatorKind::NNLocal || kind == IndicatorKind::VezidLocal;
}

OutputNames default_output_names(IndicatorKind kind) {
  const char* stem = kind == IndicatorKind::NNGlobal     ? "Nearest_Node_Global"
                     : kind == IndicatorKind::NNLocal    ? "Nearest_Node_Local"
                     : kind == IndicatorKind::VezidLocal ? "Vezid_Local"
                                                         : "Vezid_Global";
  return {fmt::format("{}_Superplot.png", stem), fmt::format("{}_Scatterplot.png", stem),
          fmt::format("{}_Detail_Output.xlsx", stem)};
}

Evaluation evaluate(const EvaluationRequest& request) {
  const auto cancelled = [&request] {
    if (request.cancel != nullptr && request.cancel->load())
      throw Cancelled("Evaluation cancelled.");
  };
  std::unique_ptr<BaseIndicator> indicator = make_indicator(request);
  Evaluation out;
  out.request = request;
  out.request.settings = indicator->settings();
  out.request.progress = nullptr;
  out.request.writing = nullptr;
  out.request.cancel = nullptr;
  out.request.save_figures = nullptr;
  out.request.make_report = nullptr;
  out.indicator_name = indicator->name;
  out.superplot = indicator->run_analysis(request.progress, request.cancel);
  out.scatterplot = indicator->create_four_scatter_plots();
  out.rows = indicator->resframe();
  out.records = indicator->records();
  out.warnings = indicator->warnings();
  cancelled();
  // An output folder of blanks only is no output folder, for figures and workbook alike.
  const std::string dir = request.settings.save_direc.value_or("");
  const bool to_folder = !blank(dir);
  const bool curves = !request.curves_dir.empty();
  const bool report = !request.report_path.empty() && request.make_report;
  if (!to_folder && !curves && !report) return out;
  if (request.writing) request.writing();

  // Every output is named, and every name checked, before anything is drawn.
  OutputTransaction outputs;
  std::vector<FigureFile> figures;
  std::string workbook;
  if (to_folder) {
    const fs::path folder(dir);
    outputs.make_folder(folder);
    if (request.save_figures) {
      const std::pair<const Figure*, const char*> named[] = {
          {&out.superplot, "the superplot"}, {&out.scatterplot, "the scatter-plot figure"}};
      const std::string* names[] = {&request.names.superplot, &request.names.scatterplot};
      for (std::size_t k = 0; k < 2; ++k) {
        const std::string target = (folder / *names[k]).string();
        (void)figure_extension(target);
        figures.push_back({named[k].first, outputs.add(target, named[k].second), target});
      }
    }
    workbook = outputs.add(folder / request.names.workbook, "the workbook");
  }
  const std::size_t output_figures = figures.size();
  // The report's figures are drawn with the others, smaller, into a folder
  // of our own that goes when the evaluation returns.
  std::string report_temp;
  std::optional<TemporaryFolder> report_images;
  const Figure report_superplot = report ? report_figure(out.superplot) : Figure{};
  const Figure report_scatter = report ? report_figure(out.scatterplot) : Figure{};
  if (report) {
    const fs::path target(request.report_path);
    if (target.has_parent_path()) outputs.make_folder(target.parent_path());
    report_temp = outputs.add(target, "the report");
    if (request.save_figures) {
      report_images.emplace();
      figures.push_back(
          {&report_superplot, report_images->file("superplot.png"), "the report's superplot"});
      figures.push_back({&report_scatter, report_images->file("scatter.png"),
                         "the report's scatter-plot figure"});
    }
  }
  std::vector<std::pair<std::size_t, std::string>> curve_files;  // row, temporary
  if (curves) {
    const fs::path folder(request.curves_dir);
    outputs.make_folder(folder);
    std::set<std::int64_t> runs;
    for (std::size_t i = 0; i < out.rows.size(); ++i) {
      const std::int64_t run = out.rows[i].run;
      if (!runs.insert(run).second) continue;  // a run listed twice has one file
      curve_files.emplace_back(i,
                               outputs.add(folder / distance_curves_name(run),
                                           fmt::format("the distance histories of run {}", run)));
    }
  }

  if (!figures.empty()) request.save_figures(figures, request.cancel);
  cancelled();
  if (to_folder) {
    write_detail_workbook(out.rows, workbook, (fs::path(dir) / request.names.workbook).string());
    cancelled();
  }
  for (const auto& [i, temp] : curve_files) {
    write_file(temp, distance_curves_csv(out.records.at(i)),
               (fs::path(request.curves_dir) / distance_curves_name(out.rows[i].run)).string());
    cancelled();
  }
  if (report) {
    const std::string superplot_png =
        report_images ? read_whole_file(report_images->file("superplot.png")) : "";
    const std::string scatter_png =
        report_images ? read_whole_file(report_images->file("scatter.png")) : "";
    write_file(report_temp, request.make_report(out, superplot_png, scatter_png),
               request.report_path);
    cancelled();
  }
  out.written = outputs.commit();
  for (std::size_t k = 0; k < output_figures; ++k) out.figures_written.push_back(figures[k].target);
  if (report) out.report_written = request.report_path;
  for (const auto& [i, temp] : curve_files)
    out.curves_written.push_back(
        (fs::path(request.curves_dir) / distance_curves_name(out.rows[i].run)).string());
  return out;
}

}  // namespace sm
