// The one evaluation routine that the window and the command line both call:
// settings in; indicator run; scatter figure; figures and workbook written
// when an output folder is given.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/analysis_settings.h"
#include "engine/figure.h"
#include "engine/result_row.h"
#include "engine/run_notes.h"
#include "indicators/pretensioning.h"

namespace sm {

enum class IndicatorKind { NNGlobal, NNLocal, VezidLocal, VezidGlobal };

struct OutputNames {
  std::string superplot, scatterplot, workbook;
};
OutputNames default_output_names(IndicatorKind kind);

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
  // Writes a figure to `path`, a temporary name that becomes `target` once every
  // output is done (messages name the target); without it no figure is written.
  std::function<void(const Figure&, const std::string& path, const std::string& target)>
      save_figure;
};

struct Evaluation {
  std::string indicator_name;
  Figure superplot;
  Figure scatterplot;
  std::vector<ResultRow> rows;
  std::vector<RunNotes> notes;               // beside rows: belt nodes per step, run warnings
  std::vector<std::string> warnings;         // every warning, in evaluation order
  std::vector<std::string> written;          // files written, in order
  std::vector<std::string> figures_written;  // the figures among them
};

Evaluation evaluate(const EvaluationRequest& request);

}  // namespace sm
