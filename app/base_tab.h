// The common tab: a vertically scrolling form of labelled frames, the status
// line, the result buttons, and the frame builders every indicator tab uses.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

#include "app/form_request.h"
#include "figures/figure.h"
#include "indicators/evaluation.h"
#include "inputs/true_labels.h"
#include "plot/dialogs.h"

class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace sm {

class EvaluationController;
class EvaluationPanel;
class InputFrames;
class OptionFrames;
class RunAction;
class PlotWindow;

class BaseTab : public QWidget {
  Q_OBJECT

 public:
  BaseTab(QWidget* parent, std::shared_ptr<Dialogs> dialogs);
  ~BaseTab() override;

  virtual void create_widgets() {}
  virtual void update_frames();
  virtual void update_table();
  virtual void run_analysis() {}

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

  void create_label_entry(QGridLayout* grid, const QString& label, const QString& text, int row,
                          int column, const QString& name);
  QPushButton* create_button(QGridLayout* grid, const QString& text,
                             const std::function<void()>& action, int row, int column);
  void select_directory(QLineEdit* entry);
  void select_file(QLineEdit* entry);
  // The entry registered under a field name, or nullptr when it is gone.
  QLineEdit* entry(const QString& name) const;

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
  void create_save_fig_frame();
  void create_run_frame();

  // The run action (app/run_action.h says what each does).
  FormValues form_values(IndicatorKind kind) const;
  std::optional<EvaluationRequest> gather_request(IndicatorKind kind) const;
  void evaluate_and_report(const EvaluationRequest& request);
  bool evaluation_running() const;
  void cancel_evaluation();
  void end_evaluation();
  // Scrolls the form by a wheel delta (120 per notch, truncated toward zero).
  void on_wheel(int delta);

  QString sim_run_type = "One Simulation Run";
  std::vector<std::int64_t> sim_indices;
  QString superplot_name, scatterplot_name, excel_file_name;
  std::optional<Figure> latest_superplot, latest_scatter_plot;
  std::shared_ptr<const Evaluation> latest_evaluation;
  QString same_keyfile_var = "Yes";
  QString has_critical_area_var = "No";
  QString z_selection_var = "max";
  std::optional<std::vector<std::tuple<std::int64_t, QPointer<QLineEdit>, QPointer<QLineEdit>>>>
      true_data_entries;

 protected:
  QGroupBox* add_frame(const QString& title);
  QGridLayout* grid_of(QGroupBox* frame) const;
  void register_entry(const QString& name, QLineEdit* entry);
  static void clear_rows_from(QGridLayout* grid, int first_row);
  // Makes the label added last to the grid the entry's buddy.
  static void label_last(QGridLayout* grid, QLineEdit* entry);
  static void clear(QWidget* frame);
  bool eventFilter(QObject* watched, QEvent* event) override;
  // What a tab adds to the form beyond the shared frames.
  virtual void add_form_values(FormValues&) const {}
  void fit_content_height();

  std::shared_ptr<Dialogs> dialogs_;
  QScrollArea* canvas_ = nullptr;
  QWidget* content_frame_ = nullptr;
  QVBoxLayout* content_layout_ = nullptr;
  EvaluationPanel* evaluation_panel_ = nullptr;

 private:
  // The frame families build their frames with the tab's makers above.
  friend class InputFrames;
  friend class OptionFrames;
  friend class RunAction;
  std::unique_ptr<InputFrames> inputs_;
  std::unique_ptr<OptionFrames> options_;
  std::unique_ptr<RunAction> run_;
  std::map<QString, QPointer<QLineEdit>> entries_;
};

}  // namespace sm
