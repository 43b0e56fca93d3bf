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
#include "indicators/joint_analysis.h"
#include "indicators/nn3_global.h"
#include "indicators/nn3_local.h"
#include "indicators/vezid.h"
#include "inputs/true_labels.h"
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

InputFiles request_inputs(const EvaluationRequest& r) {
  InputFiles inputs;
  const AnalysisSettings& s = r.settings;
  if (s.has_same_keyfile.value_or(false) && s.same_keyfile_path)
    inputs.add(*s.same_keyfile_path, "the keyword file");
  if (s.true_data_file) inputs.add(*s.true_data_file, "the label file");
  if (!r.design_file.empty()) inputs.add(r.design_file, "the parameter table");
  if (r.pretensioning_time_excel_file)
    inputs.add(*r.pretensioning_time_excel_file, "the pretensioning-time workbook");
  return inputs;
}

void add_run_inputs(const std::vector<RunRecord>& records, InputFiles& inputs) {
  for (const RunRecord& r : records)
    for (const std::string& file : r.files)
      inputs.add(file, fmt::format("a file of run {}", r.row.run));
}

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

const char* indicator_key(IndicatorKind kind) {
  switch (kind) {
    case IndicatorKind::NNGlobal:
      return "nn-global";
    case IndicatorKind::NNLocal:
      return "nn-local";
    case IndicatorKind::VezidLocal:
      return "vezid-local";
    case IndicatorKind::VezidGlobal:
      break;
  }
  return "vezid-global";
}

const char* indicator_stem(IndicatorKind kind) {
  switch (kind) {
    case IndicatorKind::NNGlobal:
      return "Nearest_Node_Global";
    case IndicatorKind::NNLocal:
      return "Nearest_Node_Local";
    case IndicatorKind::VezidLocal:
      return "Vezid_Local";
    case IndicatorKind::VezidGlobal:
      break;
  }
  return "Vezid_Global";
}

JoinedColumns design_columns(const Evaluation& e) {
  JoinedColumns columns;
  if (!e.design) return columns;
  columns.names = e.design->parameters;
  columns.names.insert(columns.names.end(), e.design->texts.begin(), e.design->texts.end());
  for (std::size_t i = 0; i < e.design->values.size(); ++i) {
    std::vector<Cell> row;
    for (const double v : e.design->values[i]) row.emplace_back(v);
    for (const std::string& w : e.design->words[i]) row.emplace_back(w);
    columns.cells.push_back(std::move(row));
  }
  return columns;
}

OutputNames default_output_names(IndicatorKind kind) {
  const char* stem = indicator_stem(kind);
  return {fmt::format("{}_Superplot.png", stem), fmt::format("{}_Scatterplot.png", stem),
          fmt::format("{}_Detail_Output.xlsx", stem)};
}

Evaluation evaluate(const EvaluationRequest& request) {
  return std::move(evaluate_each(request, {request.kind}).front());
}

std::vector<Evaluation> evaluate_each(const EvaluationRequest& request,
                                      const std::vector<IndicatorKind>& kinds) {
  const auto cancelled = [&request] {
    if (request.cancel != nullptr && request.cancel->load())
      throw Cancelled("Evaluation cancelled.");
  };
  const bool several = kinds.size() > 1;
  const bool report = !request.report_path.empty() && request.make_report;
  if (several && report)
    throw ValueError(
        "A report is of one indicator; evaluate the indicators one at a time for one.");
  // The inputs every indicator shares are read once, before the runs take
  // their time (and a cancel is answered while they are read); the
  // indicators get them as values, their files stay in the settings.
  EvaluationRequest shared = request;
  if (shared.settings.true_data_file) {
    shared.settings.true_data =
        LabelTable::from_file(*shared.settings.true_data_file, request.cancel);
    shared.settings.true_data_file.reset();
  }
  if (shared.pretensioning_time_excel_file &&
      std::any_of(kinds.begin(), kinds.end(), [](IndicatorKind k) {
        return k == IndicatorKind::VezidLocal || k == IndicatorKind::VezidGlobal;
      })) {
    shared.pretensioning_time =
        read_excel_to_dict(*shared.pretensioning_time_excel_file, request.cancel);
    shared.pretensioning_time_excel_file.reset();
  }
  std::vector<std::unique_ptr<BaseIndicator>> indicators;
  std::vector<BaseIndicator*> joint;
  std::vector<Evaluation> out(kinds.size());
  const InputFiles inputs = request_inputs(request);
  for (std::size_t k = 0; k < kinds.size(); ++k) {
    EvaluationRequest& r = out[k].request;
    r = shared;
    r.kind = kinds[k];
    if (several) r.names = default_output_names(kinds[k]);
    indicators.push_back(make_indicator(r));
    joint.push_back(indicators.back().get());
    r.settings = indicators.back()->settings();
    // What was evaluated names the files, as the user gave them.
    r.settings.true_data_file = request.settings.true_data_file;
    if (r.settings.true_data_file) r.settings.true_data = request.settings.true_data;
    r.pretensioning_time_excel_file = request.pretensioning_time_excel_file;
    if (r.pretensioning_time_excel_file) r.pretensioning_time = request.pretensioning_time;
    r.progress = nullptr;
    r.writing = nullptr;
    r.cancel = nullptr;
    r.save_figures = nullptr;
    r.make_report = nullptr;
    r.report_figures = nullptr;
    r.extra_outputs.clear();
    out[k].indicator_name = indicators.back()->name;
  }
  // The parameter table, read and joined before the runs take their time.
  std::optional<JoinedDesign> design;
  std::vector<std::string> design_warnings;
  if (!request.design_file.empty()) {
    const AnalysisSettings& s = joint.front()->settings();
    const std::vector<std::int64_t> runs =
        s.one_sim_run.value_or(false) ? std::vector<std::int64_t>{0}
                                      : s.multi_sim_indices.value_or(std::vector<std::int64_t>{});
    design =
        join_design(read_design_table(request.design_file, request.cancel), runs, design_warnings);
  }
  std::vector<Figure> superplots = run_joint_analysis(joint, request.progress, request.cancel);
  for (std::size_t k = 0; k < kinds.size(); ++k) {
    Evaluation& e = out[k];
    // Moved, not copied: a batch's cells and histories are many megabytes.
    e.superplot = std::move(superplots[k]);
    e.scatterplot = indicators[k]->create_four_scatter_plots();
    e.rows = indicators[k]->resframe();
    e.warnings = indicators[k]->warnings();
    e.records = indicators[k]->release_records();
    e.warnings.insert(e.warnings.end(), design_warnings.begin(), design_warnings.end());
    e.design = design;
    e.inputs = inputs;
    add_run_inputs(e.records, e.inputs);
  }
  cancelled();
  // An output folder of blanks only is no output folder, for figures and workbook alike.
  const std::string dir = request.settings.save_direc.value_or("");
  const bool to_folder = !blank(dir);
  const bool curves = !request.curves_dir.empty();
  if (!to_folder && !curves && !report && request.extra_outputs.empty()) return out;
  if (request.writing) request.writing();

  // Every output is named, and every name checked, before anything is drawn.
  OutputTransaction outputs;
  outputs.protect(out.front().inputs);
  std::vector<FigureFile> figures;
  // Per evaluation: where its figures are in `figures`, its workbook.
  std::vector<std::pair<std::size_t, std::size_t>> figure_range(kinds.size());
  std::vector<std::string> workbooks(kinds.size());
  // "the superplot", or "the superplot of Vezid Local" when there are several.
  const auto named = [several](const char* what, const Evaluation& e) {
    return several ? fmt::format("{} of {}", what, e.indicator_name) : std::string(what);
  };
  if (to_folder) {
    const fs::path folder(dir);
    outputs.make_folder(folder);
    for (std::size_t k = 0; k < out.size(); ++k) {
      const Evaluation& e = out[k];
      figure_range[k].first = figures.size();
      if (request.save_figures) {
        const std::pair<const Figure*, const char*> kinds_of[] = {
            {&e.superplot, "the superplot"}, {&e.scatterplot, "the scatter-plot figure"}};
        const std::string* names[] = {&e.request.names.superplot, &e.request.names.scatterplot};
        for (std::size_t f = 0; f < 2; ++f) {
          const std::string target = (folder / *names[f]).string();
          (void)figure_extension(target);
          figures.push_back(
              {kinds_of[f].first, outputs.add(target, named(kinds_of[f].second, e)), target});
        }
      }
      figure_range[k].second = figures.size();
      workbooks[k] = outputs.add(folder / e.request.names.workbook, named("the workbook", e));
    }
  }
  // The report's figures are drawn with the others, smaller, into a folder
  // of our own that goes when the evaluation returns.
  std::string report_temp;
  std::optional<TemporaryFolder> report_images;
  std::vector<Figure> report_figures;
  if (report) {
    report_figures = {report_figure(out[0].superplot), report_figure(out[0].scatterplot)};
    if (request.report_figures) {
      for (const Figure& f : request.report_figures(out[0]))
        report_figures.push_back(report_figure(f));
    }
    const fs::path target(request.report_path);
    if (target.has_parent_path()) outputs.make_folder(target.parent_path());
    report_temp = outputs.add(target, "the report");
    if (request.save_figures) {
      report_images.emplace();
      for (std::size_t k = 0; k < report_figures.size(); ++k) {
        figures.push_back({&report_figures[k], report_images->file(fmt::format("{}.png", k)),
                           k == 0   ? std::string("the report's superplot")
                           : k == 1 ? std::string("the report's scatter-plot figure")
                                    : fmt::format("the report's figure {}", k + 1)});
      }
    }
  }
  // Distance histories: one folder, or a folder per indicator in it.
  struct CurveFile {
    std::size_t evaluation, row;
    std::string temp, target;
  };
  std::vector<CurveFile> curve_files;
  if (curves) {
    for (std::size_t k = 0; k < out.size(); ++k) {
      const fs::path folder = several ? fs::path(request.curves_dir) / indicator_stem(kinds[k])
                                      : fs::path(request.curves_dir);
      outputs.make_folder(folder);
      std::set<std::int64_t> runs;
      for (std::size_t i = 0; i < out[k].rows.size(); ++i) {
        const std::int64_t run = out[k].rows[i].run;
        if (!runs.insert(run).second) continue;  // a run listed twice has one file
        const fs::path target = folder / distance_curves_name(run);
        curve_files.push_back(
            {k, i,
             outputs.add(target, named(fmt::format("the distance histories of run {}", run).c_str(),
                                       out[k])),
             target.string()});
      }
    }
  }
  // Outputs made from the evaluations: texts written below, figures drawn with the others.
  std::vector<Figure> extra_figures;
  extra_figures.reserve(request.extra_outputs.size());
  std::vector<std::pair<const ExtraOutput*, std::string>> extra_texts;
  for (const ExtraOutput& extra : request.extra_outputs) {
    const fs::path target(extra.path);
    if (target.has_parent_path()) outputs.make_folder(target.parent_path());
    if (extra.figure) {
      (void)figure_extension(extra.path);
      const std::string temp = outputs.add(target, extra.what);
      if (request.save_figures) {
        extra_figures.push_back(extra.figure(out));
        figures.push_back({&extra_figures.back(), temp, extra.path});
      }
    } else {
      extra_texts.emplace_back(&extra, outputs.add(target, extra.what));
    }
  }

  if (!figures.empty()) request.save_figures(figures, request.cancel);
  cancelled();
  if (to_folder) {
    for (std::size_t k = 0; k < out.size(); ++k) {
      write_detail_workbook(out[k].rows, workbooks[k],
                            (fs::path(dir) / out[k].request.names.workbook).string());
      cancelled();
    }
  }
  for (const CurveFile& c : curve_files) {
    write_file(c.temp, distance_curves_csv(out[c.evaluation].records.at(c.row)), c.target);
    cancelled();
  }
  for (const auto& [extra, temp] : extra_texts) {
    write_file(temp, extra->text(out), extra->path);
    cancelled();
  }
  if (report) {
    std::vector<std::string> pngs(report_figures.size());
    for (std::size_t k = 0; report_images && k < pngs.size(); ++k)
      pngs[k] = read_whole_file(report_images->file(fmt::format("{}.png", k)));
    write_file(report_temp, request.make_report(out[0], pngs), request.report_path);
    cancelled();
  }
  const std::vector<std::string> written = outputs.commit();
  for (std::size_t k = 0; k < out.size(); ++k) {
    Evaluation& e = out[k];
    e.written = written;
    for (std::size_t f = figure_range[k].first; f < figure_range[k].second; ++f)
      e.figures_written.push_back(figures[f].target);
    for (const CurveFile& c : curve_files)
      if (c.evaluation == k) e.curves_written.push_back(c.target);
  }
  if (report) out[0].report_written = request.report_path;
  return out;
}

}  // namespace sm
