/*
 * Puts one scrolling form together from a frame kit, the input and option frame builders that work
 * through that kit, and a run action that turns the form model into an evaluation. A start request
 * passes through run_analysis to gather_request and, if that yields a request, on to
 * evaluate_and_report. The run action hands its result back through take_results, which stores the
 * evaluation and figures the result buttons open. The run action and the status panel exist once
 * create_run_frame has run, so running and status calls need it first.
 */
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
#include "app/frame_kit.h"
#include "app/input_frames.h"
#include "app/option_frames.h"
#include "app/result_table_window.h"
#include "app/results_panel.h"
#include "app/run_action.h"
#include "app/run_view_window.h"
#include "app/theme.h"
#include "base/threads.h"
#include "plot/plot_window.h"

namespace sm {

BaseTab::BaseTab(QWidget* parent, std::shared_ptr<Dialogs> dialogs, IndicatorKind kind)
    : QWidget(parent), dialogs_(std::move(dialogs)) {
  // Kind and job count go into the form before the kit and the frame builders are given it.
  form_.kind = kind;
  // Every core, bounded as the command line bounds it: results stay those of one job.
  form_.jobs = default_jobs();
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
  // The stretch takes up the height the frames do not need, so a short form is not pulled apart to
  // fill the tab.
  content_layout_->addStretch(1);
  canvas_->setWidget(content_frame_);
  layout->addWidget(canvas_);
  // The wheel scrolls this tab, by whole notches, while the pointer is over it.
  canvas_->viewport()->installEventFilter(this);
  // The same filter also catches the viewport's resizes and the form's layout requests, which
  // refit the content height.
  content_frame_->installEventFilter(this);
  // The kit is made first because both frame families are built on it. As members they are
  // declared after it, so they are also destroyed before it.
  kit_ = std::make_unique<FrameKit>(this, content_layout_, form_, dialogs_);
  // The first two hooks call virtual methods, so a derived tab that overrides update_frames or
  // update_table has its own version run when an input frame asks for a rebuild.
  inputs_ = std::make_unique<InputFrames>(
      *kit_, InputFrames::Hooks{[this] { update_frames(); }, [this] { update_table(); },
                                [this] { rename(); }, [this] { undo_rename(); }});
  options_ = std::make_unique<OptionFrames>(*kit_);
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
// Reads the labels from the form model, not from the entry widgets.
std::optional<LabelTable> BaseTab::get_true_label_data() const { return typed_labels(form_); }
void BaseTab::create_max_time_frame() { options_->create_max_time_frame(); }
void BaseTab::create_critical_area_frame() { options_->create_critical_area_frame(); }
void BaseTab::update_critical_area() { options_->update_critical_area(); }
void BaseTab::create_z_selection_frame() { options_->create_z_selection_frame(); }
void BaseTab::create_x_range_frame() { options_->create_x_range_frame(); }
void BaseTab::create_health_frame() { options_->create_health_frame(); }
void BaseTab::create_save_fig_frame() { options_->create_save_fig_frame(); }

QLineEdit* BaseTab::entry(const QString& name) const { return kit_->entry(name); }

std::vector<std::tuple<std::int64_t, QLineEdit*, QLineEdit*>> BaseTab::true_label_entries() const {
  return inputs_->label_entries();
}

// Without a request nothing is started and the earlier results stay in place.
void BaseTab::run_analysis() {
  if (const auto request = gather_request()) evaluate_and_report(*request);
}

// Needs create_run_frame first, as does evaluate_and_report: run_ is null until then.
std::optional<EvaluationRequest> BaseTab::gather_request() const {
  return run_->gather_request(form_);
}
void BaseTab::evaluate_and_report(const EvaluationRequest& request) {
  run_->evaluate_and_report(request);
}
// This query, the cancel and the end accept a tab without a run frame; the destructor relies on
// that, since it ends the evaluation whether or not the frame was made.
bool BaseTab::evaluation_running() const { return run_ && run_->evaluation_running(); }
void BaseTab::cancel_evaluation() {
  if (run_) run_->cancel_evaluation();
}
void BaseTab::end_evaluation() {
  if (run_) run_->end_evaluation();
}
void BaseTab::rename() {
  rename_run_folders(this, *dialogs_, kit_->entry(FormEntry::ParentFolder));
}
void BaseTab::undo_rename() {
  restore_run_folder_names(this, *dialogs_, kit_->entry(FormEntry::ParentFolder));
}

void BaseTab::set_busy(bool busy) { kit_->set_busy(busy); }

// The figures are taken out first and the pointer is moved last, because the first two lines still
// read through it. All three are replaced together, so the plots and the table come from the same
// evaluation.
void BaseTab::take_results(std::shared_ptr<const Evaluation> result) {
  latest_superplot_ = result->superplot;
  latest_scatter_plot_ = result->scatterplot;
  latest_evaluation_ = std::move(result);
}

void BaseTab::create_run_frame() {
  // The panel comes before the run action, whose host struct carries a plain pointer to it. Adding
  // it to the frame's grid gives it a Qt parent, which then owns it.
  evaluation_panel_ = new EvaluationPanel(dialogs_);
  FrameKit::grid_of(kit_->add_frame("Start Evaluation"))->addWidget(evaluation_panel_, 0, 0);
  run_ = std::make_unique<RunAction>(RunAction::Host{
      this, evaluation_panel_, dialogs_, [this](bool busy) { set_busy(busy); },
      [this](std::shared_ptr<const Evaluation> result) { take_results(std::move(result)); }});
  connect(evaluation_panel_, &EvaluationPanel::start_requested, this, [this] { run_analysis(); });
  connect(evaluation_panel_, &EvaluationPanel::cancel_requested, this,
          [this] { cancel_evaluation(); });
}

bool BaseTab::eventFilter(QObject* watched, QEvent* event) {
  // Returning true consumes the wheel event; otherwise the scroll area would handle it too and the
  // form would move twice.
  if (event->type() == QEvent::Wheel) {
    on_wheel(static_cast<QWheelEvent*>(event)->angleDelta().y());
    return true;
  }
  // These events are only observed: after the refit they go on to their usual handling.
  if (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)
    fit_content_height();
  return QWidget::eventFilter(watched, event);
}

void BaseTab::fit_content_height() {
  // A scroll area sizes its widget by its plain size hint; wrapped hint texts
  // need the height for the actual width, or they are cut off.
  const int width = canvas_->viewport()->width();
  // The first height allows for text wrapped at this width; the second is the floor when the
  // layout asks for less.
  const int height = std::max(content_layout_->totalHeightForWidth(width),
                              content_frame_->minimumSizeHint().height());
  // Setting the minimum height causes new layout and resize events that come back through
  // eventFilter. Skipping an unchanged height ends that circle.
  if (height > 0 && content_frame_->minimumHeight() != height)
    content_frame_->setMinimumHeight(height);
}

// A delta of 120 gives -1, one single step up; -300 gives 2, two steps down; 60 gives 0 and leaves
// the form where it is. The scroll bar limits the new value to its range.
void BaseTab::on_wheel(int delta) {
  const int units = -(delta / 120);  // +120: one unit up; truncated toward zero
  QScrollBar* bar = canvas_->verticalScrollBar();
  bar->setValue(bar->value() + units * bar->singleStep());
}

// Needs create_run_frame, which makes the panel; the two status getters and show_warnings do as
// well.
void BaseTab::update_status(const QString& message) { evaluation_panel_->set_status(message); }

QString BaseTab::status_text() const { return evaluation_panel_->status_text(); }

QString BaseTab::status_role() const { return evaluation_panel_->status_role(); }

void BaseTab::create_result_frame() {
  auto* panel = new ResultsPanel;
  FrameKit::grid_of(kit_->add_frame("Result"))->addWidget(panel, 0, 0);
  connect(panel, &ResultsPanel::superplot_requested, this, [this] { get_superplot(); });
  connect(panel, &ResultsPanel::scatter_plot_requested, this, [this] { get_scatter_plot(); });
  connect(panel, &ResultsPanel::result_table_requested, this, [this] { get_result_table(); });
}

// Returns nullptr after the notice when there is no evaluation yet. Otherwise each call opens a
// further window, with this tab as its parent.
QWidget* BaseTab::get_result_table() {
  if (!latest_evaluation_) {
    dialogs_->information(this, "No Results", "Please run the evaluation first.");
    return nullptr;
  }
  auto* window = new ResultTableWindow(latest_evaluation_, dialogs_, this);
  window->show();
  window->raise();
  return window;
}

void BaseTab::show_warnings(const std::vector<std::string>& warnings) {
  evaluation_panel_->show_warnings(warnings);
}

void BaseTab::get_superplot() {
  if (!latest_superplot_) {
    dialogs_->information(this, "No Results", "Please run the evaluation first.");
    return;
  }
  // The click handler connected below captures its own pointer to the current evaluation. A plot
  // left open after a newer run therefore still opens the runs it was drawn from.
  PlotWindow* window = display_plot(*latest_superplot_);
  // A double-click on a run's cell opens the run view of that run.
  connect(window, &PlotWindow::cell_double_clicked, this,
          [this, evaluation = latest_evaluation_](int cell) {
            // A negative cell is ignored; cast to an unsigned index it would become a huge run
            // position.
            if (cell >= 0)
              open_run_view(evaluation, static_cast<std::size_t>(cell), dialogs_, this);
          });
}

void BaseTab::get_scatter_plot() {
  if (!latest_scatter_plot_) {
    dialogs_->information(this, "No Results", "Please run the evaluation first.");
    return;
  }
  display_plot(*latest_scatter_plot_);
}

// The call inside is qualified with sm:: because this member hides the free function of the same
// name. The window is also given the list of files the latest evaluation read, if there is one.
PlotWindow* BaseTab::display_plot(const Figure& figure) {
  PlotWindow* window = sm::display_plot(figure, this, dialogs_);
  if (latest_evaluation_) window->protect(latest_evaluation_->inputs);
  window->raise();
  return window;
}

}  // namespace sm
