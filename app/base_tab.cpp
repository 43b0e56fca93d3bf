#include "app/base_tab.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>

#include "app/evaluation_panel.h"
#include "app/folder_renaming.h"
#include "app/input_frames.h"
#include "app/option_frames.h"
#include "app/result_table_window.h"
#include "app/results_panel.h"
#include "app/run_action.h"
#include "app/run_view_window.h"
#include "app/theme.h"
#include "plot/plot_window.h"

namespace sm {

BaseTab::BaseTab(QWidget* parent, std::shared_ptr<Dialogs> dialogs)
    : QWidget(parent),
      dialogs_(std::move(dialogs)),
      inputs_(std::make_unique<InputFrames>(*this)),
      options_(std::make_unique<OptionFrames>(*this)),
      run_(std::make_unique<RunAction>(*this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  canvas_ = new QScrollArea(this);
  canvas_->setObjectName("canvas");
  canvas_->setFrameShape(QFrame::NoFrame);
  canvas_->setWidgetResizable(true);  // frames always span the visible width
  canvas_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  content_frame_ = new QWidget;
  content_frame_->setObjectName("content_frame");
  content_layout_ = new QVBoxLayout(content_frame_);
  content_layout_->setContentsMargins(5, 2, 5, 2);
  content_layout_->setSpacing(4);
  content_layout_->addStretch(1);
  canvas_->setWidget(content_frame_);
  layout->addWidget(canvas_);
  // The wheel scrolls this tab, by whole notches, while the pointer is over it.
  canvas_->viewport()->installEventFilter(this);
  content_frame_->installEventFilter(this);
}

// The worker must end before the widgets it reports to.
BaseTab::~BaseTab() { end_evaluation(); }

// The frame builders and rebuilders, kept as the tab's entry points.
void BaseTab::create_sim_type_frame() { inputs_->create_sim_type_frame(); }
void BaseTab::create_simulation_frame() { inputs_->create_simulation_frame(); }
void BaseTab::create_key_file_Frame() { inputs_->create_key_file_Frame(); }
void BaseTab::create_true_label_frame() { inputs_->create_true_label_frame(); }
void BaseTab::update_key_file_frame() { inputs_->update_key_file_frame(); }
void BaseTab::update_frames() { inputs_->update_frames(); }
void BaseTab::update_table() { inputs_->update_table(); }
std::optional<LabelTable> BaseTab::get_true_label_data() const {
  return inputs_->get_true_label_data();
}
void BaseTab::create_max_time_frame() { options_->create_max_time_frame(); }
void BaseTab::create_critical_area_frame() { options_->create_critical_area_frame(); }
void BaseTab::update_critical_area() { options_->update_critical_area(); }
void BaseTab::create_z_selection_frame() { options_->create_z_selection_frame(); }
void BaseTab::create_x_range_frame() { options_->create_x_range_frame(); }
void BaseTab::create_save_fig_frame() { options_->create_save_fig_frame(); }

FormValues BaseTab::form_values(IndicatorKind kind) const { return run_->form_values(kind); }
std::optional<EvaluationRequest> BaseTab::gather_request(IndicatorKind kind) const {
  return run_->gather_request(kind);
}
void BaseTab::evaluate_and_report(const EvaluationRequest& request) {
  run_->evaluate_and_report(request);
}
bool BaseTab::evaluation_running() const { return run_->evaluation_running(); }
void BaseTab::cancel_evaluation() { run_->cancel_evaluation(); }
void BaseTab::end_evaluation() { run_->end_evaluation(); }
void BaseTab::rename() { rename_run_folders(this, *dialogs_, entry("multi_sim_direc_entry")); }
void BaseTab::undo_rename() {
  restore_run_folder_names(this, *dialogs_, entry("multi_sim_direc_entry"));
}

void BaseTab::create_run_frame() {
  evaluation_panel_ = new EvaluationPanel(dialogs_);
  grid_of(add_frame("Start Evaluation"))->addWidget(evaluation_panel_, 0, 0);
  connect(evaluation_panel_, &EvaluationPanel::start_requested, this, [this] { run_analysis(); });
  connect(evaluation_panel_, &EvaluationPanel::cancel_requested, this,
          [this] { cancel_evaluation(); });
}

bool BaseTab::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Wheel) {
    on_wheel(static_cast<QWheelEvent*>(event)->angleDelta().y());
    return true;
  }
  if (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)
    fit_content_height();
  return QWidget::eventFilter(watched, event);
}

void BaseTab::fit_content_height() {
  // A scroll area sizes its widget by its plain size hint; wrapped hint texts
  // need the height for the actual width, or they are cut off.
  const int width = canvas_->viewport()->width();
  const int height = std::max(content_layout_->totalHeightForWidth(width),
                              content_frame_->minimumSizeHint().height());
  if (height > 0 && content_frame_->minimumHeight() != height)
    content_frame_->setMinimumHeight(height);
}

void BaseTab::on_wheel(int delta) {
  const int units = -(delta / 120);  // +120: one unit up; truncated toward zero
  QScrollBar* bar = canvas_->verticalScrollBar();
  bar->setValue(bar->value() + units * bar->singleStep());
}

QGroupBox* BaseTab::add_frame(const QString& title) {
  auto* frame = new QGroupBox(title, content_frame_);
  frame->setObjectName(title);
  auto* grid = new QGridLayout(frame);
  grid->setContentsMargins(8, 2, 8, 4);  // compact: all frames fit a 1080-pixel screen
  grid->setVerticalSpacing(3);
  // Before the stretch that keeps the frames at the top.
  content_layout_->insertWidget(content_layout_->count() - 1, frame);
  return frame;
}

QGridLayout* BaseTab::grid_of(QGroupBox* frame) const {
  return static_cast<QGridLayout*>(frame->layout());
}

void BaseTab::clear_rows_from(QGridLayout* grid, int first_row) {
  for (int i = grid->count() - 1; i >= 0; --i) {
    int row = 0, column = 0, rows = 0, columns = 0;
    grid->getItemPosition(i, &row, &column, &rows, &columns);
    if (row < first_row) continue;
    QLayoutItem* item = grid->takeAt(i);
    if (QWidget* w = item->widget()) delete w;
    delete item;
  }
}

void BaseTab::label_last(QGridLayout* grid, QLineEdit* e) {
  for (int i = grid->count() - 1; i >= 0; --i) {
    if (auto* label = qobject_cast<QLabel*>(grid->itemAt(i)->widget())) {
      label->setBuddy(e);
      return;
    }
  }
}

void BaseTab::clear(QWidget* frame) {
  clear_rows_from(static_cast<QGridLayout*>(frame->layout()), 0);
}

void BaseTab::register_entry(const QString& name, QLineEdit* e) {
  e->setObjectName(name);
  e->setAccessibleName(name);
  entries_[name] = e;
}

QLineEdit* BaseTab::entry(const QString& name) const {
  const auto it = entries_.find(name);
  return it == entries_.end() ? nullptr : it->second.data();
}

void BaseTab::update_status(const QString& message) { evaluation_panel_->set_status(message); }

QString BaseTab::status_text() const { return evaluation_panel_->status_text(); }

QString BaseTab::status_role() const { return evaluation_panel_->status_role(); }

void BaseTab::create_result_frame() {
  auto* panel = new ResultsPanel;
  grid_of(add_frame("Result"))->addWidget(panel, 0, 0);
  connect(panel, &ResultsPanel::superplot_requested, this, [this] { get_superplot(); });
  connect(panel, &ResultsPanel::scatter_plot_requested, this, [this] { get_scatter_plot(); });
  connect(panel, &ResultsPanel::result_table_requested, this, [this] { get_result_table(); });
}

QWidget* BaseTab::get_result_table() {
  if (!latest_evaluation) {
    dialogs_->information(this, "No Results", "Please run the evaluation first.");
    return nullptr;
  }
  auto* window = new ResultTableWindow(latest_evaluation, dialogs_, this);
  window->show();
  window->raise();
  return window;
}

void BaseTab::show_warnings(const std::vector<std::string>& warnings) {
  evaluation_panel_->show_warnings(warnings);
}

void BaseTab::get_superplot() {
  if (!latest_superplot) {
    dialogs_->information(this, "No Results", "Please run the evaluation first.");
    return;
  }
  PlotWindow* window = display_plot(*latest_superplot);
  // A double-click on a run's cell opens the run view of that run.
  connect(window, &PlotWindow::cell_double_clicked, this,
          [this, evaluation = latest_evaluation](int cell) {
            if (cell >= 0)
              open_run_view(evaluation, static_cast<std::size_t>(cell), dialogs_, this);
          });
}

void BaseTab::get_scatter_plot() {
  if (!latest_scatter_plot) {
    dialogs_->information(this, "No Results", "Please run the evaluation first.");
    return;
  }
  display_plot(*latest_scatter_plot);
}

PlotWindow* BaseTab::display_plot(const Figure& figure) {
  PlotWindow* window = sm::display_plot(figure, this, dialogs_);
  window->raise();
  return window;
}

void BaseTab::create_label_entry(QGridLayout* grid, const QString& label, const QString& text,
                                 int row, int column, const QString& name) {
  auto* l = new QLabel(label);
  auto* e = new QLineEdit(text);
  l->setBuddy(e);
  grid->addWidget(l, row, column, Qt::AlignLeft);
  grid->addWidget(e, row, column + 1);
  register_entry(name, e);
}

QPushButton* BaseTab::create_button(QGridLayout* grid, const QString& text,
                                    const std::function<void()>& action, int row, int column) {
  auto* button = new QPushButton(text);
  button->setObjectName(text);
  connect(button, &QPushButton::clicked, this, [action] { action(); });
  grid->addWidget(button, row, column);
  return button;
}

void BaseTab::select_directory(QLineEdit* target) {
  const QPointer<QLineEdit> guard(target);
  const auto chosen = dialogs_->choose_directory(this);
  if (!chosen) return;
  if (guard.isNull()) {
    dialogs_->error(this, "Error", "The entry widget is not available.");
    return;
  }
  guard->setText(*chosen);
}

void BaseTab::select_file(QLineEdit* target) {
  const QPointer<QLineEdit> guard(target);
  const QStringList filters = {"All files (*.*)", "Key files (*.key)", "CSV files (*.csv)",
                               "Excel files (*.xlsx)", "Excel files (*.xls)"};
  const auto chosen = dialogs_->choose_file(this, filters);
  if (!chosen) return;
  if (guard.isNull()) {
    dialogs_->error(this, "Error", "The entry widget is not available.");
    return;
  }
  guard->setText(*chosen);
}

}  // namespace sm
