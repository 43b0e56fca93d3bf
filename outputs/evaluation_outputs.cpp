/*
 * Plans the files an evaluation is to produce and later fills them from its results. The
 * constructor registers each target with the transaction and remembers its temporary path in
 * planned_; write then goes through that list three times: to collect the figures, to write the
 * other files, and, after the commit, to report what was made. Figures come first because the
 * report embeds drawn images. Both halves depend on the same order of indicators, since a planned
 * output knows its evaluation only by index.
 */
#include "outputs/evaluation_outputs.h"

#include <fmt/format.h>

#include <filesystem>
#include <optional>
#include <set>

#include "base/errors.h"
#include "base/temporary_folder.h"
#include "base/write_all.h"
#include "figures/figure_formats.h"
#include "outputs/report_output.h"
#include "outputs/studies.h"
#include "report/html_page.h"
#include "report/input_facts.h"
#include "results/detail_workbook.h"
#include "results/distance_curves.h"
#include "study/calibration_figure.h"
#include "study/calibration_json.h"
#include "study/design_figure.h"
#include "study/design_json.h"

namespace sm {

namespace fs = std::filesystem;

enum class Output {
  Superplot,
  Scatterplot,
  Workbook,
  Report,
  Curves,
  Calibration,
  CalibrationFigure,
  Design,
  DesignFigure,
};

// One output, tied to the results by index, because it is planned before any evaluation exists.
// The content goes to temp, while target is the final path.
struct EvaluationOutputs::Planned {
  Output output;
  std::size_t evaluation = 0;  // of a figure, workbook or distance histories
  std::size_t record = 0;      // of distance histories: the run's record
  std::string temp, target;
};

namespace {

// Picks the outputs that go through the drawer; the constructor also has their target's format
// checked.
bool is_figure(Output o) {
  return o == Output::Superplot || o == Output::Scatterplot || o == Output::CalibrationFigure ||
         o == Output::DesignFigure;
}

// An empty string counts as blank too, as does one of spaces only, so neither plans an output
// folder.
bool blank(const std::string& s) { return s.find_first_not_of(" \t\r\n\v\f") == std::string::npos; }

// A bare file name has no parent path, and then there is no folder to make.
void make_parent(OutputTransaction& out, const std::string& path) {
  const fs::path target(path);
  if (target.has_parent_path()) out.make_folder(target.parent_path());
}

// A single run is listed as run 0. The position of a run in this list is the index by which its
// record is fetched later.
std::vector<std::int64_t> runs_of(const AnalysisSettings& s) {
  return s.one_sim_run.value_or(false) ? std::vector<std::int64_t>{0}
                                       : s.multi_sim_indices.value_or(std::vector<std::int64_t>{});
}

}  // namespace

// `plan` and `control` are moved into the members, so the body must read plan_ and control_, not
// the parameters.
EvaluationOutputs::EvaluationOutputs(OutputPlan plan, const EvaluationRequest& request,
                                     const std::vector<IndicatorKind>& kinds, OutputControl control)
    : plan_(std::move(plan)), control_(std::move(control)) {
  const bool several = kinds.size() > 1;
  transaction_.protect(request_inputs(request));
  // "the superplot", or "the superplot of Vezid Local" when there are several.
  const auto named = [several](const std::string& what, IndicatorKind kind) {
    return several ? fmt::format("{} of {}", what, indicator_info(kind).name) : what;
  };
  const auto add = [&](Output output, std::size_t k, const std::string& target,
                       const std::string& what, std::size_t record = 0) {
    // The format itself is not used yet; asking for it now lets an unsuitable file name fail
    // before the runs instead of after them.
    if (is_figure(output)) (void)figure_format(target);
    planned_.push_back({output, k, record, transaction_.add(target, what), target});
  };
  // With several indicators the request's names would give each of them the same files in one
  // folder, so each takes the default names of its kind.
  const auto names_of = [&](IndicatorKind kind) {
    return several ? default_output_names(kind) : request.names;
  };
  if (!blank(plan_.folder)) {
    const fs::path folder(plan_.folder);
    transaction_.make_folder(folder);
    for (std::size_t k = 0; k < kinds.size(); ++k) {
      const OutputNames names = names_of(kinds[k]);
      // Without a drawer the two figures are not planned at all, and only the workbook is.
      if (control_.draw) {
        add(Output::Superplot, k, (folder / names.superplot).string(),
            named("the superplot", kinds[k]));
        add(Output::Scatterplot, k, (folder / names.scatterplot).string(),
            named("the scatter-plot figure", kinds[k]));
      }
      add(Output::Workbook, k, (folder / names.workbook).string(), named("the workbook", kinds[k]));
    }
  }
  if (!plan_.report.empty()) {
    make_parent(transaction_, plan_.report);
    add(Output::Report, 0, plan_.report, "the report");
  }
  if (!plan_.curves.empty()) {
    for (std::size_t k = 0; k < kinds.size(); ++k) {
      // The file name is made from the run alone, so several indicators need a subfolder each to
      // keep their files apart.
      const fs::path folder =
          several ? fs::path(plan_.curves) / indicator_info(kinds[k]).stem : fs::path(plan_.curves);
      transaction_.make_folder(folder);
      std::set<std::int64_t> runs;
      const std::vector<std::int64_t> order = runs_of(request.settings);
      for (std::size_t i = 0; i < order.size(); ++i) {
        const std::int64_t run = order[i];
        // Skipping must not shift the record index: for runs 5, 5, 7 the files are those of run 5
        // with record 0 and run 7 with record 2, which is why `i` is passed on and not a count of
        // files.
        if (!runs.insert(run).second) continue;  // a run listed twice has one file
        add(Output::Curves, k, (folder / distance_curves_name(run)).string(),
            named(fmt::format("the distance histories of run {}", run), kinds[k]), i);
      }
    }
  }
  // This array and `whats` are read by the same index, so an entry added to one needs its partner
  // in the other, and the loop's bound raised.
  const std::pair<Output, const std::string*> studies[] = {
      {Output::Calibration, &plan_.calibration},
      {Output::CalibrationFigure, &plan_.calibration_figure},
      {Output::Design, &plan_.design},
      {Output::DesignFigure, &plan_.design_figure}};
  const char* whats[] = {"the calibration", "the calibration figure", "the parameters' study",
                         "the parameters' figure"};
  for (std::size_t i = 0; i < 4; ++i) {
    const auto [output, path] = studies[i];
    if (path->empty() || (is_figure(output) && !control_.draw)) continue;
    make_parent(transaction_, *path);
    add(output, 0, *path, whats[i]);
  }
}

// Defined here because destroying the vector of Planned needs the complete type, which the header
// only declares.
EvaluationOutputs::~EvaluationOutputs() = default;

WrittenOutputs EvaluationOutputs::write(const std::vector<Evaluation>& evaluations) {
  const auto cancelled = [this] {
    if (control_.cancel != nullptr && control_.cancel->load())
      throw Cancelled("Evaluation cancelled.");
  };
  cancelled();
  WrittenOutputs written;
  // Sized before the early return, so a caller can index the figures by evaluation even when
  // nothing was written.
  written.figures.resize(evaluations.size());
  if (empty() || evaluations.empty()) return written;
  if (control_.writing) control_.writing();
  // The runs' own files are known now.
  transaction_.protect(evaluations.front().inputs);
  const Studies studies = make_studies(evaluations, plan_);
  written.warnings = studies.warnings;

  std::vector<FigureFile> figures;
  std::vector<Figure> made;  // the study figures, alive while they are drawn
  // `figures` keeps pointers into `made`, so it must never reallocate. The plan holds at most one
  // calibration figure and one design figure, which the two reserved places cover; a third kind of
  // study figure needs a larger reserve.
  made.reserve(2);
  for (const Planned& p : planned_) {
    switch (p.output) {
      case Output::Superplot:
        figures.push_back({&evaluations[p.evaluation].superplot, p.temp, p.target});
        break;
      case Output::Scatterplot:
        figures.push_back({&evaluations[p.evaluation].scatterplot, p.temp, p.target});
        break;
      case Output::CalibrationFigure: {
        std::vector<IndicatorCalibration> all;
        for (const auto& c : studies.calibration) all.push_back(*c);
        made.push_back(calibration_figure(all));
        figures.push_back({&made.back(), p.temp, p.target});
        break;
      }
      case Output::DesignFigure: {
        std::vector<DesignStudy> all;
        for (const auto& d : studies.design)
          if (d) all.push_back(*d);
        made.push_back(design_figure(all));
        figures.push_back({&made.back(), p.temp, p.target});
        break;
      }
      default:
        break;
    }
  }
  // The report's figures are drawn with the others, smaller, into a folder
  // of our own that goes when the writing ends; every indicator's for a
  // report of several.
  const auto calibration_of = [&](std::size_t k) -> const IndicatorCalibration* {
    // Null when the indicator has no calibration or its rows no observed labels. Otherwise the
    // pointer leads into `studies`, which lives until the end of this method.
    return studies.calibration[k] && has_observed_labels(evaluations[k].rows)
               ? &*studies.calibration[k]
               : nullptr;
  };
  const auto design_of = [&](std::size_t k) -> const DesignStudy* {
    return studies.design[k] && evaluations[k].design ? &*studies.design[k] : nullptr;
  };
  std::optional<TemporaryFolder> report_images;
  std::vector<std::vector<std::pair<ReportFigure, Figure>>> shown(evaluations.size());
  // Used both for drawing and for reading back, so the two agree on the path: figure 2 of
  // evaluation 0 is 0-2.png or 0-2.svg. It may be called only once report_images is set.
  const auto image_file = [&](std::size_t k, std::size_t j) {
    const ReportFigure which = shown[k][j].first;
    return report_images->file(fmt::format(
        "{}-{}.{}", k, j, report_figure_format(which) == FigureFormat::Png ? "png" : "svg"));
  };
  if (!plan_.report.empty() && control_.draw) {
    report_images.emplace();
    for (std::size_t k = 0; k < evaluations.size(); ++k) {
      // The inner vector is complete before addresses into it are taken below, and the outer one
      // was sized at the start, so the pointers handed to the drawer stay valid.
      shown[k] = report_figures(evaluations[k], calibration_of(k), design_of(k));
      for (std::size_t j = 0; j < shown[k].size(); ++j)
        figures.push_back(
            {&shown[k][j].second, image_file(k, j), report_figure_name(shown[k][j].first)});
    }
  }
  // Figures are planned, and report images collected, only when there is a drawer, so a list that
  // is not empty implies that `draw` is set.
  if (!figures.empty()) control_.draw(figures, control_.cancel);
  cancelled();

  // Writes what is not a figure, into the temporary paths. It follows the drawing because the
  // report reads its images from disk.
  for (const Planned& p : planned_) {
    const Evaluation& e = evaluations[p.evaluation];
    switch (p.output) {
      case Output::Workbook:
        write_detail_workbook(e.rows, p.temp, p.target);
        break;
      case Output::Curves:
        // `record` is the run's place in the requested list, so the evaluation's records have to
        // be in that order; at() throws if the index is beyond them.
        write_file(p.temp, distance_curves_csv(e.records.at(p.record)), p.target);
        ++written.curves;
        break;
      case Output::Calibration: {
        std::vector<IndicatorCalibration> all;
        for (const auto& c : studies.calibration) all.push_back(*c);
        write_file(p.temp, calibration_json(all), p.target);
        break;
      }
      case Output::Design: {
        std::vector<DesignStudy> all;
        for (const auto& d : studies.design)
          if (d) all.push_back(*d);
        // A single study is written by the overload for one study, several by the one for a list.
        write_file(p.temp, all.size() == 1 ? design_json(all.front()) : design_json(all), p.target);
        break;
      }
      case Output::Report: {
        ReportContent content;
        for (std::size_t k = 0; k < evaluations.size(); ++k) {
          IndicatorPart part;
          part.evaluation = &evaluations[k];
          // Without a drawer report_images is empty and the loop does not run, so the report is
          // written without figures.
          for (std::size_t j = 0; report_images && j < shown[k].size(); ++j)
            part.figures[shown[k][j].first] = read_whole_file(image_file(k, j));
          part.calibration = calibration_of(k);
          part.design = design_of(k);
          content.indicators.push_back(std::move(part));
        }
        // The constructor plans for one request, so the facts are taken from the first evaluation
        // and not gathered per indicator.
        content.inputs = gather_input_facts(evaluations.front().request, plan_.hash_inputs,
                                            plan_.hash_jobs, control_.hashing, control_.cancel);
        content.command = plan_.report_command;
        content.written_at = now_iso8601();
        write_file(p.temp, html_report(content), p.target);
        break;
      }
      default:
        continue;  // figures: drawn above
    }
    // Checked after every file, so a cancellation during the last one still stops before the
    // commit.
    cancelled();
  }
  // Up to here the content exists only under temporary paths; this puts it at its targets.
  written.files = transaction_.commit();
  // Sorted by kind only after the commit has succeeded. Workbooks and distance histories have no
  // list of their own here and are found in written.files.
  for (const Planned& p : planned_) {
    switch (p.output) {
      case Output::Superplot:
      case Output::Scatterplot:
        written.figures[p.evaluation].push_back(p.target);
        break;
      case Output::Report:
        written.report = p.target;
        break;
      case Output::Calibration:
      case Output::CalibrationFigure:
      case Output::Design:
      case Output::DesignFigure:
        written.studies.push_back(p.target);
        break;
      default:
        break;
    }
  }
  return written;
}

}  // namespace sm
