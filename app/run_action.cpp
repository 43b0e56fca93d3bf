#include "app/run_action.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <thread>

#include "app/base_tab.h"
#include "app/error_dialog.h"
#include "app/evaluation_controller.h"
#include "app/evaluation_panel.h"
#include "app/form_request.h"
#include "base/errors.h"
#include "base/threads.h"

namespace sm {

namespace {

std::optional<QString> text_of(const QLineEdit* e) {
  if (e == nullptr) return std::nullopt;
  return e->text();
}

}  // namespace

FormValues RunAction::form_values(IndicatorKind kind) const {
  FormValues f;
  f.kind = kind;
  f.one_run = tab_.sim_run_type == "One Simulation Run";
  f.one_run_folder = text_of(tab_.entry("one_sim_direc_entry"));
  f.parent_folder = text_of(tab_.entry("multi_sim_direc_entry"));
  f.runs = tab_.sim_indices;
  f.max_time = text_of(tab_.entry("max_time_entry"));
  f.critical_area = tab_.has_critical_area_var == "Yes";
  f.pos_threshold = text_of(tab_.entry("pos_thresholdy_entry"));
  f.neg_threshold = text_of(tab_.entry("neg_thresholdy_entry"));
  f.label_file = text_of(tab_.entry("true_label_file_entry"));
  f.typed_labels = tab_.get_true_label_data();
  f.same_key = tab_.same_keyfile_var == "Yes";
  f.key_file = text_of(tab_.entry("key_file_entry"));
  f.key_common_name = text_of(tab_.entry("diff_key_files_common_name_entry"));
  f.save_folder = text_of(tab_.entry("save_direc_entry"));
  f.superplot_name = text_of(tab_.entry("superplot_name_entry"));
  f.scatterplot_name = text_of(tab_.entry("scatterplot_name_entry"));
  f.workbook_name = text_of(tab_.entry("excel_file_name_entry"));
  f.x_min = text_of(tab_.entry("x_min_entry"));
  f.x_max = text_of(tab_.entry("x_max_entry"));
  f.use_max_z = tab_.z_selection_var == "max";
  // Every core, bounded as the command line bounds it: results stay those of one job.
  f.jobs = default_jobs();
  tab_.add_form_values(f);
  return f;
}

std::optional<EvaluationRequest> RunAction::gather_request(IndicatorKind kind) const {
  FormRequest converted = request_from_form(form_values(kind));
  // A setting that does not convert ends the action without a dialog; the
  // line says why, on the error stream and in the status line.
  if (!converted.request) {
    const std::string line = "Start Evaluation: " + converted.why;
    std::cerr << line << std::endl;
    tab_.evaluation_panel_->set_status(QString::fromStdString(line), "danger");
  }
  return std::move(converted.request);
}

void RunAction::evaluate_and_report(const EvaluationRequest& given) {
  if (evaluation_running()) return;
  if (controller_ == nullptr) {
    controller_ = new EvaluationController(&tab_);
    connect_controller();
  }
  EvaluationRequest request = given;
  // Drawn by processes of their own: the toolkit's widgets, on which figures
  // are laid out, must not be made on the worker. They are laid out for this
  // screen, as a plot window shows them; its resolution is read here, on the
  // window's thread.
  DrawingOptions drawing;
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    drawing.logical_dpi = screen->logicalDotsPerInchY();
  }
  request.save_figures = [drawing](const std::vector<FigureFile>& figures,
                                   const std::atomic<bool>* cancel) {
    draw_figures(figures, cancel, drawing);
  };
  tab_.show_warnings({});
  tab_.update_status("I am calculating, please wait...");
  const bool one = request.settings.one_sim_run.value_or(false);
  tab_.evaluation_panel_->begin(
      one ? 1
          : static_cast<int>(
                request.settings.multi_sim_indices.value_or(std::vector<std::int64_t>{}).size()));
  set_busy(true);
  try {
    controller_->start(std::move(request));
  } catch (const std::exception& e) {
    set_busy(false);
    show_error(*tab_.dialogs_, &tab_, e);
    tab_.update_status("Analysis failed. Check error message.");
  }
}

void RunAction::connect_controller() {
  QObject::connect(controller_, &EvaluationController::progress, tab_.evaluation_panel_,
                   &EvaluationPanel::progress);
  QObject::connect(controller_, &EvaluationController::writing, tab_.evaluation_panel_,
                   &EvaluationPanel::writing);
  QObject::connect(
      controller_, &EvaluationController::succeeded, &tab_,
      [this](std::shared_ptr<const Evaluation> result) {
        set_busy(false);
        for (std::size_t i = 0; i < result->figures_written.size(); ++i) {
          std::cout << "saved" << std::endl;
        }
        tab_.latest_superplot = result->superplot;
        tab_.latest_scatter_plot = result->scatterplot;
        tab_.latest_evaluation = std::move(result);
        tab_.update_status(
            "Analysis complete. Results are ready. Use the result buttons to open plots.");
        tab_.show_warnings(tab_.latest_evaluation->warnings);
      });
  QObject::connect(controller_, &EvaluationController::failed, &tab_,
                   [this](const std::exception_ptr& error) {
                     set_busy(false);
                     try {
                       std::rethrow_exception(error);
                     } catch (const std::exception& e) {
                       show_error(*tab_.dialogs_, &tab_, e);
                     } catch (...) {
                       show_error(*tab_.dialogs_, &tab_, Error("an unknown failure"));
                     }
                     tab_.update_status("Analysis failed. Check error message.");
                   });
  QObject::connect(controller_, &EvaluationController::cancelled, &tab_, [this] {
    set_busy(false);
    tab_.update_status("Evaluation cancelled.");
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

void RunAction::set_busy(bool busy) {
  static const QStringList kLocked = {"Start Evaluation", "Confirm",           "Rename",
                                      "Undo rename",      "Select Directory",  "Select",
                                      "Select Key File",  "Select Label File", "Select Excel File"};
  for (QAbstractButton* b : tab_.content_frame_->findChildren<QAbstractButton*>()) {
    if (qobject_cast<QRadioButton*>(b) != nullptr || kLocked.contains(b->text()))
      b->setEnabled(!busy);
  }
  tab_.evaluation_panel_->set_busy(busy);
}

}  // namespace sm
