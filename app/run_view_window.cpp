/*
 * Shows one run of an evaluation: facts, time histories and a side view for one selected step. The
 * constructor builds the widgets, fills them with what the evaluation already holds and starts
 * reading the run on a worker. on_loaded then stores the geometry, enables the controls and picks
 * the opening step. From there the slider and the play timer go through set_step, which updates
 * step_ and redraws the histories and the side view. geometry_ stays empty until the read
 * succeeds, so the methods that need it test it first.
 */
#include "app/run_view_window.h"

#include <fmt/format.h>

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

#include "app/error_dialog.h"
#include "app/off_thread.h"
#include "app/table_items.h"
#include "base/errors.h"
#include "figures/figure_formats.h"
#include "indicators/joint_analysis.h"
#include "plot/figure_saving.h"
#include "runs/run_location.h"

namespace sm {

namespace {

// The first step of a history's minimum.
std::size_t step_of_minimum(const std::vector<double>& d) {
  // Of equal minima the first counts: {3, 1, 1} gives 1. An empty history gives 0, which is not a
  // valid index into it.
  return static_cast<std::size_t>(std::min_element(d.begin(), d.end()) - d.begin());
}

}  // namespace

// The row is not checked here, and record() indexes with it directly, so the caller must pass a
// row within the records, as open_run_view does. build() has to come first because the calls after
// it write into the widgets it makes. Qt::Window keeps this a top-level window even with a parent,
// which the search in open_run_view depends on.
RunViewWindow::RunViewWindow(std::shared_ptr<const Evaluation> evaluation, std::size_t row,
                             std::shared_ptr<Dialogs> dialogs, QWidget* parent)
    : QWidget(parent, Qt::Window),
      evaluation_(std::move(evaluation)),
      row_(row),
      dialogs_(std::move(dialogs)) {
  // Closing destroys the window, so a pointer to it must not be kept beyond that.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QString("Run %1").arg(run()));
  build();
  fill_facts("(reading)", "(reading)");
  draw_histories();
  start_loading();
}

// Returns at once: a read on a slow share may take long, and its result is
// dropped when it comes.
RunViewWindow::~RunViewWindow() = default;

namespace {

// Carries the result from the worker to the window by value, so neither side shares data with the
// other.
struct LoadedRun {
  RunGeometry geometry;
  std::string folder, keyword_file;
};

}  // namespace

// The reading function captures copies of the request and the run number instead of the window, so
// it can outlive the window. Only the two callbacks touch members.
void RunViewWindow::start_loading() {
  // The run found and read as the evaluation found and read it, off the window's thread.
  compute_off_thread<LoadedRun>(
      this,
      [request = evaluation_->request, run = run()] {
        const RunLocation located = locate_run(run, run_source(request.settings));
        LoadedRun loaded{load_run_geometry(located.folder, request.settings.max_time.value_or(0),
                                           located.nodes, indicator_info(request.kind).local_frame),
                         located.folder, located.keyword_file};
        return loaded;
      },
      [this](LoadedRun loaded) {
        on_loaded(std::move(loaded.geometry), loaded.folder, loaded.keyword_file);
      },
      [this](const std::exception_ptr& failure) {
        show_error(*dialogs_, this, failure);
        // Also sent on failure, so a listener is not left waiting; loaded() tells the two outcomes
        // apart. It goes out before close(), which leads to the window's deletion.
        emit ready();
        close();
      });
}

void RunViewWindow::build() {
  content_ = new QWidget;
  facts_ = new QTextEdit;
  facts_->setReadOnly(true);
  facts_->setAccessibleName("run_facts");
  facts_->setMinimumWidth(330);
  histories_ = new FigureView;
  histories_->setMinimumSize(420, 260);
  energies_ = new FigureView;
  energies_->setAccessibleName("energies");
  energies_->setMinimumSize(420, 260);
  side_ = new FigureView;
  side_->setAccessibleName("side_view");
  side_->setMinimumSize(520, 320);
  connect(side_, &FigureView::laid_out, this, [this] { follow_side_shape(); });
  auto* over_time = new QHBoxLayout;
  over_time->addWidget(histories_, 1);
  over_time->addWidget(energies_, 1);
  auto* plots = new QVBoxLayout;
  plots->addLayout(over_time, 1);
  plots->addWidget(side_, 1);
  auto* top_row = new QHBoxLayout(content_);
  top_row->addWidget(facts_);
  top_row->addLayout(plots, 1);

  slider_ = new QSlider(Qt::Horizontal);
  slider_->setAccessibleName("run_time");
  // A single position until on_loaded knows the number of steps.
  slider_->setRange(0, 0);
  connect(slider_, &QSlider::valueChanged, this,
          [this](int v) { set_step(static_cast<std::size_t>(v)); });
  time_label_ = new QLabel("t = ");
  play_ = new QPushButton("Play");
  play_->setObjectName("Play");
  timer_ = new QTimer(this);
  // Milliseconds per step, so at most 25 steps a second.
  timer_->setInterval(40);
  connect(timer_, &QTimer::timeout, this, [this] {
    if (!geometry_) return;
    // Playing wraps around: with 5 states, step 4 is followed by step 0.
    const std::size_t next = step_ + 1 < geometry_->times.size() ? step_ + 1 : 0;
    set_step(next);
  });
  connect(play_, &QPushButton::clicked, this, [this] { set_playing(!timer_->isActive()); });
  top_ = new QCheckBox("Top view");
  top_->setObjectName("Top view");
  connect(top_, &QCheckBox::toggled, this, [this](bool on) { set_top_view(on); });
  auto* save_button = new QPushButton("Save");
  save_button->setObjectName("Save");
  connect(save_button, &QPushButton::clicked, this, [this] { save(); });
  saving_ = new FigureSaving(dialogs_, this);
  saving_->protect(evaluation_->inputs);
  saving_->setVisible(false);
  connect(saving_, &FigureSaving::busy, saving_, &QWidget::setVisible);
  auto* controls = new QHBoxLayout;
  controls->addWidget(play_);
  controls->addWidget(slider_, 1);
  controls->addWidget(time_label_);
  controls->addWidget(top_);
  controls->addWidget(save_button);
  controls->addWidget(saving_);
  // Off until on_loaded finds at least one step to show.
  slider_->setEnabled(false);
  play_->setEnabled(false);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(content_, 1);
  layout->addLayout(controls);
  resize(1400, 760);
}

QString RunViewWindow::facts() const { return facts_->toPlainText(); }

void RunViewWindow::fill_facts(const std::string& folder, const std::string& keyword_file) {
  facts_text_ = run_facts(record(), folder, keyword_file);
  facts_->setPlainText(QString::fromStdString(facts_text_));
}

RunViewLook RunViewWindow::look() const {
  RunViewLook look;
  look.step = step_;
  look.top_view = top_view_;
  const AnalysisSettings& s = evaluation_->request.settings;
  // The band needs the critical area switched on and both thresholds given; with one missing, none
  // is set.
  if (s.has_critical_area && s.neg_threshold && s.pos_threshold)
    look.band = std::pair{*s.neg_threshold, *s.pos_threshold};
  return look;
}

void RunViewWindow::draw_histories() {
  std::optional<double> cursor;
  // Without geometry there is no cursor, and cursor_time_ reads 0.
  if (geometry_ && step_ < geometry_->times.size()) cursor = geometry_->times[step_];
  cursor_time_ = cursor.value_or(0);
  histories_->show_cell(run_histories_cell(record(), look(), cursor));
  // Before the run is read there is nothing to show of its energies yet.
  if (geometry_) {
    // A run without glstat data passes null, so the energies cell is still drawn anew.
    energies_->show_cell(
        run_energies_cell(geometry_->glstat ? &*geometry_->glstat : nullptr, cursor));
  }
}

void RunViewWindow::on_loaded(RunGeometry geometry, const std::string& folder,
                              const std::string& keyword_file) {
  // Stored before anything else, because set_step and draw_side return at once while it is empty.
  geometry_ = std::move(geometry);
  fill_facts(folder, keyword_file);
  const RunRecord& r = record();
  // The slider covers only steps that both the geometry and the evaluated record have: 101 and 100
  // times give the range 0 to 99.
  const std::size_t steps = std::min(geometry_->times.size(), r.times.size());
  // Opens at the smaller of the two minima.
  std::size_t start = 0;
  if (!r.left.empty() && !r.right.empty()) {
    // A tie opens at the left side's minimum. Without both histories the view opens at step 0.
    start = r.row.left_min <= r.row.right_min ? step_of_minimum(r.left) : step_of_minimum(r.right);
  }
  slider_->setEnabled(steps > 0);
  play_->setEnabled(steps > 0);
  {
    // Changing the range or value would emit valueChanged and draw at a passing step; set_step
    // below draws the opening step instead.
    const QSignalBlocker quiet(slider_);
    slider_->setRange(0, static_cast<int>(steps == 0 ? 0 : steps - 1));
    slider_->setValue(static_cast<int>(start));
  }
  step_ = start;
  set_step(start);
  emit ready();
}

// Every change of step comes through here. A step past the end is held at the last one: with 10
// states, 12 shows state 9. Before the run is read the call does nothing.
void RunViewWindow::set_step(std::size_t step) {
  if (!geometry_ || geometry_->times.empty()) return;
  step_ = std::min(step, geometry_->times.size() - 1);
  // The slider has to follow when the timer or a caller moved the step. Its signal is blocked,
  // since it would call set_step again from within.
  if (slider_->value() != static_cast<int>(step_)) {
    const QSignalBlocker quiet(slider_);
    slider_->setValue(static_cast<int>(step_));
  }
  time_label_->setText("t = " + shown_text(geometry_->times[step_]));
  draw_histories();
  draw_side();
}

void RunViewWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The side view keeps equal scales in its new shape, once it has it.
  QMetaObject::invokeMethod(
      this, [this] { draw_side(); }, Qt::QueuedConnection);
}

// Runs after each layout of the side view. Changes within 0.5 percent are ignored, so that a
// redraw, which may lay the view out again, does not set off endless redraws. From 1.6 the
// tolerance is 0.008: 1.605 is ignored and 1.62 draws again.
void RunViewWindow::follow_side_shape() {
  const double aspect = side_->axes_aspect();
  if (aspect <= 0) return;
  if (std::abs(aspect - side_aspect_) <= 0.005 * side_aspect_) return;
  side_aspect_ = aspect;
  QMetaObject::invokeMethod(
      this, [this] { draw_side(); }, Qt::QueuedConnection);
}

// A request to play before the run is read stops the timer instead. The button's text is taken
// from the timer, so it then still says "Play".
void RunViewWindow::set_playing(bool on) {
  if (on && geometry_) {
    timer_->start();
  } else {
    timer_->stop();
  }
  play_->setText(timer_->isActive() ? "Pause" : "Play");
}

void RunViewWindow::set_top_view(bool on) {
  top_view_ = on;
  reach_.reset();  // the other plane has other reaches
  // When called from code, this emits toggled and enters set_top_view once more; by then the box
  // agrees with the value, so it goes no deeper.
  if (top_->isChecked() != on) top_->setChecked(on);
  draw_side();
}

// Returns 0 before the run is read, which is then no measured distance. The sm:: is needed because
// the member's name hides the free function.
double RunViewWindow::drawn_distance(Side side) const {
  if (!geometry_) return 0;
  return sm::drawn_distance(record(), *geometry_, side, step_);
}

void RunViewWindow::draw_side() {
  if (!geometry_ || geometry_->times.empty()) return;
  // Computed once for each view plane from the whole geometry, not from the step, so the reach
  // stays the same while the run plays.
  if (!reach_) reach_ = side_reach(*geometry_, top_view_);
  side_->show_cell(run_side_cell(record(), *geometry_, look(), *reach_, side_aspect_));
}

// The target is chosen and its format checked before the geometry is tested, so a wrong extension
// is reported even while the run is being read. A call during a running save is ignored.
void RunViewWindow::save() {
  if (saving_->running()) return;
  const auto chosen = dialogs_->choose_figure_file(this, QString("run_%1.png").arg(run()));
  if (!chosen) return;
  const std::string target = chosen->toStdString();
  // Formats that show the facts' text beside the plots.
  const auto saved_as = [](const std::string& path) {
    try {
      // An extension that figure_format rejects by throwing counts as unsupported, and the user
      // gets the same message as for a known format not offered here.
      const FigureFormat f = figure_format(path);
      return f == FigureFormat::Png || f == FigureFormat::Pdf || f == FigureFormat::Svg;
    } catch (const ValueError&) {
      return false;
    }
  };
  if (!saved_as(target)) {
    show_error(*dialogs_, this,
               ValueError(fmt::format("{}: the run view is saved as .png, .pdf or .svg", target)));
    return;
  }
  if (!geometry_) {
    dialogs_->information(this, "Save", "The run is still being read.");
    return;
  }
  if (!reach_) reach_ = side_reach(*geometry_, top_view_);
  // The figure as the window shows it: its size, the facts beside the plots.
  const double dpi = logicalDpiY();
  // The size is passed in inches: 960 pixels at 96 dpi make 10.
  saving_->save(run_view_figure(record(), *geometry_, look(), *reach_, side_aspect_, facts_text_,
                                content_->width() / dpi, content_->height() / dpi),
                target, dpi);
}

bool RunViewWindow::saving() const { return saving_->running(); }

// Returns null for a missing evaluation or a row past its records. Evaluations are compared by
// address, so the same run of a newer evaluation gets its own window. When an open window is
// reused, the dialogs and parent given are not used.
RunViewWindow* open_run_view(std::shared_ptr<const Evaluation> evaluation, std::size_t row,
                             std::shared_ptr<Dialogs> dialogs, QWidget* parent) {
  if (!evaluation || row >= evaluation->records.size()) return nullptr;
  const std::int64_t run = evaluation->records[row].row.run;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    auto* view = qobject_cast<RunViewWindow*>(w);
    if (view != nullptr && view->evaluation() == evaluation.get() && view->run() == run) {
      view->show();
      view->raise();
      view->activateWindow();
      return view;
    }
  }
  auto* view = new RunViewWindow(std::move(evaluation), row, std::move(dialogs), parent);
  view->show();
  view->raise();
  return view;
}

}  // namespace sm
