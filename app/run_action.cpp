// The run action's shared parts: settings read from the widgets and converted,
// then the evaluation with its status line and dialogs.
#include <QAbstractButton>
#include <QGuiApplication>
#include <QLineEdit>
#include <QProgressBar>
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
#include "app/form_values.h"
#include "base/errors.h"

namespace sm {

namespace {

std::optional<std::string> text_of(const QLineEdit* e) {
  if (e == nullptr) return std::nullopt;
  return e->text().toStdString();
}

// A setting that does not convert ends the action without a dialog; this
// line on the error stream is all that says why.
std::nullopt_t not_converted(const std::string& why) {
  std::cerr << "Start Evaluation: " << why << std::endl;
  return std::nullopt;
}

std::string typed(const QLineEdit* e) {
  return "\"" + (e == nullptr ? std::string() : e->text().toStdString()) + "\"";
}

}  // namespace

std::optional<EvaluationRequest> BaseTab::gather_request(IndicatorKind kind) const {
  EvaluationRequest r;
  r.kind = kind;
  AnalysisSettings& s = r.settings;
  const bool one = sim_run_type == "One Simulation Run";
  s.one_sim_run = one;
  if (one) {
    s.one_sim_direc = text_of(entry("one_sim_direc_entry"));
  } else {
    s.multi_sim_direc = text_of(entry("multi_sim_direc_entry"));
  }
  s.max_time = entry_real(entry("max_time_entry"));
  if (!s.max_time)
    return not_converted("the max time is not a number: " + typed(entry("max_time_entry")));
  if (!sim_indices.empty()) s.multi_sim_indices = sim_indices;
  s.has_critical_area = has_critical_area_var == "Yes";
  if (s.has_critical_area) {
    s.pos_threshold = entry_real(entry("pos_thresholdy_entry"));
    if (!s.pos_threshold) {
      return not_converted("the positive threshold is not a number: " +
                           typed(entry("pos_thresholdy_entry")));
    }
    s.neg_threshold = entry_real(entry("neg_thresholdy_entry"));
    if (!s.neg_threshold) {
      return not_converted("the negative threshold is not a number: " +
                           typed(entry("neg_thresholdy_entry")));
    }
  }
  if (const QLineEdit* f = entry("true_label_file_entry"); f != nullptr && !f->text().isEmpty()) {
    s.true_data_file = f->text().toStdString();
  }
  s.true_data = get_true_label_data();
  if (!s.true_data) {
    return not_converted(
        "the typed labels cannot be read: confirm the simulation indices with \"Confirm\"");
  }
  s.has_same_keyfile = same_keyfile_var == "Yes";
  if (*s.has_same_keyfile) {
    s.same_keyfile_path = text_of(entry("key_file_entry"));
  } else {
    s.diff_keyfile_common_name = text_of(entry("diff_key_files_common_name_entry"));
  }
  s.save_direc = text_of(entry("save_direc_entry")).value_or("");
  r.names.superplot = text_of(entry("superplot_name_entry")).value_or("");
  r.names.scatterplot = text_of(entry("scatterplot_name_entry")).value_or("");
  r.names.workbook = text_of(entry("excel_file_name_entry")).value_or("");
  for (const auto& [name, target] :
       {std::pair{"x_min_entry", &s.x_min}, std::pair{"x_max_entry", &s.x_max}}) {
    const QLineEdit* e = entry(name);
    if (e == nullptr || e->text().isEmpty()) continue;
    const auto v = entry_whole(e);
    if (!v) {
      return not_converted(std::string(name == std::string("x_min_entry") ? "x_min" : "x_max") +
                           " is not a whole number: " + typed(e));
    }
    *target = static_cast<double>(*v);
  }
  r.use_max_z = z_selection_var == "max";
  // Every core: results stay those of one job.
  s.jobs = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
  return r;
}

void BaseTab::evaluate_and_report(const EvaluationRequest& given) {
  if (evaluation_running()) return;
  if (controller_ == nullptr) {
    controller_ = new EvaluationController(this);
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
  show_warnings({});
  update_status("I am calculating, please wait...");
  const bool one = request.settings.one_sim_run.value_or(false);
  runs_selected_ =
      one ? 1
          : static_cast<int>(
                request.settings.multi_sim_indices.value_or(std::vector<std::int64_t>{}).size());
  progress_bar_->setRange(0, runs_selected_ + 1);
  progress_bar_->setValue(0);
  progress_bar_->setFormat(QString("0 of %1 runs").arg(runs_selected_));
  set_busy(true);
  controller_->start(std::move(request));
}

void BaseTab::connect_controller() {
  connect(controller_, &EvaluationController::progress, this, [this](int done, int total) {
    progress_bar_->setValue(done);
    progress_bar_->setFormat(QString("%1 of %2 runs").arg(done).arg(total));
  });
  connect(controller_, &EvaluationController::writing, this, [this] {
    progress_bar_->setValue(runs_selected_);
    progress_bar_->setFormat("Writing figures and workbook");
  });
  connect(controller_, &EvaluationController::succeeded, this,
          [this](std::shared_ptr<const Evaluation> result) {
            set_busy(false);
            for (std::size_t i = 0; i < result->figures_written.size(); ++i) {
              std::cout << "saved" << std::endl;
            }
            latest_superplot = result->superplot;
            latest_scatter_plot = result->scatterplot;
            latest_evaluation = std::move(result);
            update_status(
                "Analysis complete. Results are ready. Use the result buttons to open plots.");
            show_warnings(latest_evaluation->warnings);
          });
  connect(controller_, &EvaluationController::failed, this,
          [this](const std::exception_ptr& error) {
            set_busy(false);
            try {
              std::rethrow_exception(error);
            } catch (const std::exception& e) {
              show_error(*dialogs_, this, e);
            } catch (...) {
              show_error(*dialogs_, this, Error("an unknown failure"));
            }
            update_status("Analysis failed. Check error message.");
          });
  connect(controller_, &EvaluationController::cancelled, this, [this] {
    set_busy(false);
    update_status("Evaluation cancelled.");
  });
}

bool BaseTab::evaluation_running() const {
  return controller_ != nullptr && controller_->running();
}

void BaseTab::cancel_evaluation() {
  if (controller_ != nullptr) controller_->cancel();
}

void BaseTab::end_evaluation() {
  if (controller_ != nullptr) controller_->cancel_and_wait();
}

void BaseTab::set_busy(bool busy) {
  static const QStringList kLocked = {"Start Evaluation", "Confirm",           "Rename",
                                      "Undo rename",      "Select Directory",  "Select",
                                      "Select Key File",  "Select Label File", "Select Excel File"};
  for (QAbstractButton* b : content_frame_->findChildren<QAbstractButton*>()) {
    if (qobject_cast<QRadioButton*>(b) != nullptr || kLocked.contains(b->text()))
      b->setEnabled(!busy);
  }
  progress_bar_->setVisible(busy);
  cancel_button_->setVisible(busy);
}

}  // namespace sm
