// Everything an output plan names for an evaluation: the figures and
// workbooks, the distance histories, the report and the studies' JSON and
// figures. Named and checked before the runs (two outputs on one file, a
// device, an input of the evaluation: refused before a run is read),
// written after them in one all-or-nothing step, for the command line and
// the window alike.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "base/output_transaction.h"
#include "figures/figure_drawer.h"
#include "indicators/evaluation.h"
#include "outputs/output_plan.h"

namespace sm {

// How the outputs are made: who draws the figures, and who hears of it.
struct OutputControl {
  // Draws figures into their paths (temporaries that become their targets
  // once every output is done); stops with Cancelled when *cancel turns
  // true. Without it no figure is written; the window and the command line
  // give the drawer processes (figures/figure_drawer.h).
  std::function<void(const std::vector<FigureFile>& figures, const std::atomic<bool>* cancel)> draw;
  std::function<void()> writing;                     // the runs are done, the writing begins
  std::function<void(int done, int total)> hashing;  // the report's input digests
  const std::atomic<bool>* cancel = nullptr;         // nothing is written once it turns true
};

struct WrittenOutputs {
  std::vector<std::string> files;                 // every file, in the plan's order
  std::vector<std::vector<std::string>> figures;  // per evaluation, its figures
  std::size_t curves = 0;                         // the distance histories written
  std::string report;                             // when one was written
  std::vector<std::string> studies;               // the studies' files, in the plan's order
  std::vector<std::string> warnings;              // of the studies (runs left out by their health)
};

class EvaluationOutputs {
 public:
  // Names every output of `plan` for the indicators `kinds` of `request`,
  // makes the folders for them and refuses what must be refused; nothing is
  // written yet. A value error for a report of several indicators.
  EvaluationOutputs(OutputPlan plan, const EvaluationRequest& request,
                    const std::vector<IndicatorKind>& kinds, OutputControl control);
  EvaluationOutputs(const EvaluationOutputs&) = delete;
  EvaluationOutputs& operator=(const EvaluationOutputs&) = delete;
  ~EvaluationOutputs();

  bool empty() const { return plan_.empty(); }
  // Makes every output from the evaluations (in the order of `kinds`) and
  // puts them in place together; Cancelled, with nothing written, once the
  // control's cancel turns true.
  WrittenOutputs write(const std::vector<Evaluation>& evaluations);

 private:
  struct Planned;
  OutputPlan plan_;
  OutputControl control_;
  OutputTransaction transaction_;
  std::vector<Planned> planned_;
};

}  // namespace sm
