#include "app/run_action.h"

#include <QGuiApplication>
#include <QScreen>
#include <iostream>

#include "app/error_dialog.h"
#include "app/evaluation_controller.h"
#include "app/evaluation_panel.h"
#include "app/form_request.h"
#include "base/errors.h"

namespace sm {

std::optional<EvaluationRequest> RunAction::gather_request(const FormModel& form) const {
  FormRequest converted = request_from_form(form);
  // A setting that does not convert ends the action without a dialog; the
  // line says why, on the error stream and in the status line.
  if (!converted.request) {
    const std::string line = "Start Evaluation: " + converted.why;
    std::cerr << line << std::endl;
    host_.panel->set_status(QString::fromStdString(line), "danger");
  }
  return std::move(converted.request);
}

void RunAction::evaluate_and_report(const EvaluationRequest& given) {
  if (evaluation_running()) return;
  if (controller_ == nullptr) {
    controller_ = new EvaluationController(host_.parent);
    connect_controller();
  }
  // Drawn by processes of their own: the toolkit's widgets, on which figures
  // are laid out, must not be made on the worker. They are laid out for this
  // screen, as a plot window shows them; its resolution is read here, on the
  // window's thread.
  DrawingOptions drawing;
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    drawing.logical_dpi = screen->logicalDotsPerInchY();
  }
  OutputControl control;
  control.draw = [drawing](const std::vector<FigureFile>& figures,
                           const std::atomic<bool>* cancel) {
    draw_figures(figures, cancel, drawing);
  };
  // The window writes the figures and the workbook into the output folder.
  OutputPlan plan;
  plan.folder = given.settings.save_direc.value_or("");
  host_.panel->show_warnings({});
  host_.panel->set_status("I am calculating, please wait...");
  const bool one = given.settings.one_sim_run.value_or(false);
  host_.panel->begin(
      one ? 1
          : static_cast<int>(
                given.settings.multi_sim_indices.value_or(std::vector<std::int64_t>{}).size()));
  set_busy(true);
  try {
    controller_->start(given, std::move(plan), std::move(control));
  } catch (const std::exception& e) {
    set_busy(false);
    show_error(*host_.dialogs, host_.parent, e);
    host_.panel->set_status("Analysis failed. Check error message.");
  }
}

void RunAction::connect_controller() {
  QObject::connect(controller_, &EvaluationController::progress, host_.panel,
                   &EvaluationPanel::progress);
  QObject::connect(controller_, &EvaluationController::writing, host_.panel,
                   &EvaluationPanel::writing);
  QObject::connect(controller_, &EvaluationController::succeeded, host_.parent,
                   [this](std::shared_ptr<const Evaluation> result, const WrittenOutputs& written) {
                     set_busy(false);
                     for (std::size_t i = 0; i < written.figures.front().size(); ++i) {
                       std::cout << "saved" << std::endl;
                     }
                     const std::vector<std::string> warnings = result->warnings;
                     host_.succeeded(std::move(result));
                     host_.panel->set_status(
                         "Analysis complete. Results are ready. Use the result buttons to open "
                         "plots.");
                     host_.panel->show_warnings(warnings);
                   });
  QObject::connect(controller_, &EvaluationController::failed, host_.parent,
                   [this](const std::exception_ptr& error) {
                     set_busy(false);
                     show_error(*host_.dialogs, host_.parent, error);
                     host_.panel->set_status("Analysis failed. Check error message.");
                   });
  QObject::connect(controller_, &EvaluationController::cancelled, host_.parent, [this] {
    set_busy(false);
    host_.panel->set_status("Evaluation cancelled.");
  });
}

bool RunAction::evaluation_running() const {
  return controller_ != nullptr && controller_->running();
}

void RunAction::cancel_evaluation() {
  if (controller_ != nullptr) controller_->cancel();
}

void RunAction::end_evaluation() {
  if (controller_ != nullptr) controller_->cancel_and_wait();
}

// Form and panel change together; go through here so that neither stays busy alone.
void RunAction::set_busy(bool busy) {
  host_.set_busy(busy);
  host_.panel->set_busy(busy);
}

}  // namespace sm
