// The one evaluation routine that the window and the command line both call:
// settings in; indicator run; scatter figure; figures, workbook and distance
// histories written, all or none, when folders for them are given.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/input_files.h"
#include "figures/figure.h"
#include "figures/figure_drawer.h"
#include "indicators/pretensioning.h"
#include "inputs/analysis_settings.h"
#include "inputs/design_table.h"
#include "results/result_row.h"
#include "results/run_record.h"

namespace sm {

enum class IndicatorKind { NNGlobal, NNLocal, VezidLocal, VezidGlobal };

// Whether the indicator measures in the local frame of the three reference
// nodes (Nearest Node Local, Vezid Local) rather than in global coordinates.
bool uses_local_frame(IndicatorKind kind);

struct OutputNames {
  std::string superplot, scatterplot, workbook;
};
OutputNames default_output_names(IndicatorKind kind);

struct Evaluation;

// An output made from the finished evaluations (a calibration, say), written
// in the same all-or-nothing step as the figures and the workbook: a text
// file, or a figure drawn with the others.
struct ExtraOutput {
  std::string path;
  std::string what;  // its name in messages ("the calibration")
  std::function<std::string(const std::vector<Evaluation>& evaluations)> text;
  std::function<Figure(const std::vector<Evaluation>& evaluations)> figure;
};

struct EvaluationRequest {
  IndicatorKind kind = IndicatorKind::NNGlobal;
  AnalysisSettings settings;
  bool use_max_z = true;                               // Nearest Node Global only
  std::optional<PretensioningMap> pretensioning_time;  // Vezid only
  std::optional<std::string> pretensioning_time_excel_file;
  OutputNames names;
  std::function<void(int done, int total)> progress;
  // Called once the runs are done, before figures and workbook are written.
  std::function<void()> writing;
  // Set from any thread to stop: runs in flight finish, nothing is written
  // (no figure, no workbook, no temporary file) and evaluate throws Cancelled.
  const std::atomic<bool>* cancel = nullptr;
  // Draws figures into their `path`s, temporary names that become `target`s
  // once every output is done (messages name the targets); stops with
  // Cancelled when *cancel turns true. Without it no figure is written; the
  // window and the command line give draw_figures (figures/figure_drawer.h).
  std::function<void(const std::vector<FigureFile>& figures, const std::atomic<bool>* cancel)>
      save_figures;
  // A folder for each run's distance histories (run_<number>_distances.csv);
  // none when empty. Written in the same transaction as the other outputs.
  std::string curves_dir;
  // A report file (HTML) written in the same transaction; none when empty.
  // `make_report` makes its text from the evaluation and its figures as PNG
  // bytes (drawn for it by save_figures): the superplot, the scatter figure,
  // then those `report_figures` gives, in order.
  std::string report_path;
  std::function<std::vector<Figure>(const Evaluation& evaluation)> report_figures;
  std::function<std::string(const Evaluation& evaluation, const std::vector<std::string>& pngs)>
      make_report;
  // Outputs made from the evaluations, in the same transaction.
  std::vector<ExtraOutput> extra_outputs;
  // A design of experiments' parameter table joined to the runs (read and
  // joined before any run is evaluated); none when empty.
  std::string design_file;
};

struct Evaluation {
  // What was evaluated: the request with the settings the indicator kept
  // (those of the other run mode dropped), without its callbacks.
  EvaluationRequest request;
  std::string indicator_name;
  Figure superplot;
  Figure scatterplot;
  std::vector<ResultRow> rows;
  std::vector<RunRecord> records;     // beside rows: histories, belt nodes, warnings
  std::vector<std::string> warnings;  // every warning, in evaluation order
  // Every file it read, that no output of it may replace (a later save in the window neither).
  InputFiles inputs;
  std::optional<JoinedDesign> design;        // the parameter table's row of each result row
  std::vector<std::string> written;          // files written, in order
  std::vector<std::string> figures_written;  // the figures among them
  std::vector<std::string> curves_written;   // the distance histories among them
  std::string report_written;                // the report, when one was asked for
};

// The columns the parameter table adds to the result rows: its parameters,
// then its texts; none without one.
JoinedColumns design_columns(const Evaluation& evaluation);

// The figure as a report shows it: the same content drawn with fewer dots
// per inch when it is large, so that a report of hundreds of runs stays a
// few megabytes.
Figure report_figure(const Figure& figure);

// The files a request names as inputs: the keyword, label, parameter and
// pretensioning files (the runs' own files are known once they are found).
InputFiles request_inputs(const EvaluationRequest& request);
// Adds the files the runs of `records` were read from.
void add_run_inputs(const std::vector<RunRecord>& records, InputFiles& inputs);

Evaluation evaluate(const EvaluationRequest& request);

// The indicators `kinds` from one reading of each run, each with the request's
// settings and its own default output names (a request for one indicator
// keeps its names). Figures and workbooks of all, their distance histories
// (in a folder per indicator when there are several), the report (of one
// indicator only: a value error otherwise) and the extra outputs are written
// together or not at all.
std::vector<Evaluation> evaluate_each(const EvaluationRequest& request,
                                      const std::vector<IndicatorKind>& kinds);

// The short name of an indicator on the command line ("nn-global", ...), and
// the file-name stem of its outputs ("Nearest_Node_Global", ...).
const char* indicator_key(IndicatorKind kind);
const char* indicator_stem(IndicatorKind kind);

}  // namespace sm
