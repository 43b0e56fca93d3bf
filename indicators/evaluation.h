// The one evaluation routine that the window and the command line both call:
// what to evaluate in, each indicator's results out, as plain data. Where
// the results are written is the output plan's (outputs/).
#pragma once

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/input_files.h"
#include "figures/figure.h"
#include "indicators/indicator_table.h"
#include "indicators/pretensioning.h"
#include "inputs/analysis_settings.h"
#include "inputs/design_table.h"
#include "results/result_row.h"
#include "results/run_record.h"

namespace sm {

// The file names of an indicator's figures and workbook in the output folder.
struct OutputNames {
  std::string superplot, scatterplot, workbook;
};
OutputNames default_output_names(IndicatorKind kind);

// What to evaluate: the indicator and every setting the user gave.
struct EvaluationRequest {
  IndicatorKind kind = IndicatorKind::NNGlobal;
  AnalysisSettings settings;
  bool use_max_z = true;                               // indicators with a z selection
  std::optional<PretensioningMap> pretensioning_time;  // indicators that need pretensioning
  std::optional<std::string> pretensioning_time_excel_file;
  // The names its figures and workbook get in the settings' output folder.
  OutputNames names;
  // A design of experiments' parameter table joined to the runs (read and
  // joined before any run is evaluated); none when empty.
  std::string design_file;
};

// How an evaluation reports and stops.
struct EvaluationControl {
  std::function<void(int done, int total)> progress;
  // Set from any thread to stop: runs in flight finish, then evaluate
  // throws Cancelled; the inputs are read with it too.
  const std::atomic<bool>* cancel = nullptr;
};

struct Evaluation {
  // What was evaluated: the request with the settings the indicator kept
  // (those of the other run mode dropped).
  EvaluationRequest request;
  std::string indicator_name;
  Figure superplot;
  Figure scatterplot;
  std::vector<ResultRow> rows;
  std::vector<RunRecord> records;      // beside rows: histories, belt nodes, warnings
  std::vector<std::string> warnings;   // every warning, in evaluation order
  std::optional<JoinedDesign> design;  // the parameter table's row of each result row
  // Every file it read, that no output of it may replace (a later save in the window neither).
  InputFiles inputs;
};

// The columns the parameter table adds to the result rows: its parameters,
// then its texts; none without one.
JoinedColumns design_columns(const Evaluation& evaluation);

// The files a request names as inputs: the keyword, label, parameter and
// pretensioning files (the runs' own files are known once they are found).
InputFiles request_inputs(const EvaluationRequest& request);
// Adds the files the runs of `records` were read from.
void add_run_inputs(const std::vector<RunRecord>& records, InputFiles& inputs);

Evaluation evaluate(const EvaluationRequest& request, const EvaluationControl& control = {});

// The indicators `kinds` from one reading of each run, each with the
// request's settings and, when there are several, its own default output
// names (a request for one indicator keeps its names).
std::vector<Evaluation> evaluate_each(const EvaluationRequest& request,
                                      const std::vector<IndicatorKind>& kinds,
                                      const EvaluationControl& control = {});

}  // namespace sm
