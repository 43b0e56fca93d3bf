// The run action of a tab: the form read and converted, then the evaluation
// on a worker with progress and Cancel, and its figures, dialogs and status
// when it ends.
#pragma once

#include <optional>

#include "app/form_request.h"
#include "indicators/evaluation.h"

namespace sm {

class BaseTab;
class EvaluationController;

class RunAction {
 public:
  explicit RunAction(BaseTab& tab) : tab_(tab) {}

  // The form as typed.
  FormValues form_values(IndicatorKind kind) const;
  // The settings as typed, converted; nothing when a conversion fails (the
  // reason goes to the error stream).
  std::optional<EvaluationRequest> gather_request(IndicatorKind kind) const;
  void evaluate_and_report(const EvaluationRequest& request);
  bool evaluation_running() const;
  // Stops a running evaluation after the runs in flight; nothing is written.
  void cancel_evaluation();
  // Cancels and waits for the worker (the window is closing).
  void end_evaluation();

 private:
  void connect_controller();
  // Widgets whose change would alter the running request are off meanwhile.
  void set_busy(bool busy);

  BaseTab& tab_;
  EvaluationController* controller_ = nullptr;  // a child of the tab, made on first use
};

}  // namespace sm
