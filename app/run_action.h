// The run action of a tab: the form model converted, then the evaluation on
// a worker with progress and Cancel, and its figures, dialogs and status
// when it ends.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "app/form_model.h"
#include "indicators/evaluation.h"
#include "plot/dialogs.h"

class QWidget;

namespace sm {

class EvaluationController;
class EvaluationPanel;

class RunAction {
 public:
  // What it reports to: the panel with status and progress, the dialogs
  // (over `parent`), the form that is off while it runs, and the tab that
  // keeps a successful evaluation.
  struct Host {
    QWidget* parent = nullptr;
    EvaluationPanel* panel = nullptr;
    std::shared_ptr<Dialogs> dialogs;
    std::function<void(bool busy)> set_busy;
    std::function<void(std::shared_ptr<const Evaluation>)> succeeded;
  };
  explicit RunAction(Host host) : host_(std::move(host)) {}

  // The form converted; nothing when a conversion fails (the reason goes to
  // the error stream and, in the error colour, to the status line).
  std::optional<EvaluationRequest> gather_request(const FormModel& form) const;
  void evaluate_and_report(const EvaluationRequest& request);
  bool evaluation_running() const;
  // Stops a running evaluation after the runs in flight; nothing is written.
  void cancel_evaluation();
  // Cancels and waits for the worker (the window is closing).
  void end_evaluation();

 private:
  void connect_controller();
  void set_busy(bool busy);

  Host host_;
  EvaluationController* controller_ = nullptr;  // a child of the parent, made on first use
};

}  // namespace sm
