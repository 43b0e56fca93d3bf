// The common tab: a vertically scrolling form of labelled frames, the status
// line, the result buttons, and the frame builders every indicator tab uses.
// What the user entered lives in one form model the tab owns; the frame
// families build with its frame kit and write the model; the run action
// turns the model into an evaluation.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

#include "app/form_model.h"
#include "app/form_request.h"
#include "figures/figure.h"
#include "indicators/evaluation.h"
#include "inputs/true_labels.h"
#include "plot/dialogs.h"

class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace sm {

class EvaluationPanel;
class FrameKit;
class InputFrames;
class OptionFrames;
class RunAction;
class PlotWindow;

class BaseTab : public QWidget {
  Q_OBJECT

 public:
  BaseTab(QWidget* parent, std::shared_ptr<Dialogs> dialogs, IndicatorKind kind);
  ~BaseTab() override;

  virtual void create_widgets() {}
  virtual void update_frames();
  virtual void update_table();
  virtual void run_analysis();

  // What the user entered.
  const FormModel& form() const { return form_; }
  // The entry registered under a field name, or nullptr when it is gone.
  QLineEdit* entry(const QString& name) const;
  // The label entries of the confirmed runs: run, left, right.
  std::vector<std::tuple<std::int64_t, QLineEdit*, QLineEdit*>> true_label_entries() const;

  // Status line with its colour role, redrawn at once.
  void update_status(const QString& message);
  QString status_text() const;
  QString status_role() const;

  void create_result_frame();
  void get_superplot();
  void get_scatter_plot();
  // Opens the "Result Table" window of the latest successful evaluation.
  QWidget* get_result_table();
  // The "N warnings" line below the status; hidden when there are none.
  void show_warnings(const std::vector<std::string>& warnings);
  PlotWindow* display_plot(const Figure& figure);

  // Simulation, key-file and true-label frames.
  void create_sim_type_frame();
  void create_simulation_frame();
  void create_key_file_Frame();
  void create_true_label_frame();
  void update_key_file_frame();
  // The typed labels as a table; nothing when they cannot be read.
  std::optional<LabelTable> get_true_label_data() const;
  void rename();
  void undo_rename();

  // Option, output and run frames.
  void create_max_time_frame();
  void create_critical_area_frame();
  void update_critical_area();
  void create_z_selection_frame();
  void create_x_range_frame();
  void create_health_frame();
  void create_save_fig_frame();
  void create_run_frame();

  // The run action (app/run_action.h says what each does).
  std::optional<EvaluationRequest> gather_request() const;
  void evaluate_and_report(const EvaluationRequest& request);
  bool evaluation_running() const;
  void cancel_evaluation();
  void end_evaluation();
  // Scrolls the form by a wheel delta (120 per notch, truncated toward zero).
  void on_wheel(int delta);

  // The latest successful evaluation and its figures.
  const std::optional<Figure>& latest_superplot() const { return latest_superplot_; }
  const std::optional<Figure>& latest_scatter_plot() const { return latest_scatter_plot_; }
  const std::shared_ptr<const Evaluation>& latest_evaluation() const { return latest_evaluation_; }

 protected:
  FrameKit& kit() { return *kit_; }
  FormModel& form_model() { return form_; }
  Dialogs& dialogs() { return *dialogs_; }
  bool eventFilter(QObject* watched, QEvent* event) override;
  void fit_content_height();

 private:
  // The controls that would change the running request are off meanwhile.
  void set_busy(bool busy);
  void take_results(std::shared_ptr<const Evaluation> result);

  FormModel form_;
  std::shared_ptr<Dialogs> dialogs_;
  QScrollArea* canvas_ = nullptr;
  QWidget* content_frame_ = nullptr;
  QVBoxLayout* content_layout_ = nullptr;
  EvaluationPanel* evaluation_panel_ = nullptr;
  std::unique_ptr<FrameKit> kit_;
  std::unique_ptr<InputFrames> inputs_;
  std::unique_ptr<OptionFrames> options_;
  std::unique_ptr<RunAction> run_;
  std::optional<Figure> latest_superplot_, latest_scatter_plot_;
  std::shared_ptr<const Evaluation> latest_evaluation_;
};

}  // namespace sm
