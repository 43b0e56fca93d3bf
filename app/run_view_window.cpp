#include "app/run_view_window.h"

#include <fmt/format.h>
#include <qcustomplot.h>

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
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
#include "base/errors.h"
#include "base/threads.h"
#include "plot/figure_renderer.h"
#include "plot/figure_saving.h"
#include "plot/gui_calls.h"
#include "runs/run_folders.h"
#include "runs/run_keyword_nodes.h"

namespace sm {

namespace {

QString three(double v) { return QString::fromStdString(fmt::format("{:.3f}", v)); }

// The first step of a history's minimum.
std::size_t step_of_minimum(const std::vector<double>& d) {
  return static_cast<std::size_t>(std::min_element(d.begin(), d.end()) - d.begin());
}

}  // namespace

// What the window and the thread reading its run share: the thread only
// looks at `abandoned`; `window` is read on the window's thread only.
struct RunViewWindow::Load {
  std::atomic<bool> abandoned{false};
  QPointer<RunViewWindow> window;
};

RunViewWindow::RunViewWindow(std::shared_ptr<const Evaluation> evaluation, std::size_t row,
                             std::shared_ptr<Dialogs> dialogs, QWidget* parent)
    : QWidget(parent, Qt::Window),
      evaluation_(std::move(evaluation)),
      row_(row),
      dialogs_(std::move(dialogs)) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QString("Run %1").arg(run()));
  build();
  fill_facts("(reading)", "(reading)");
  draw_histories();
  start_loading();
}

RunViewWindow::~RunViewWindow() {
  // A read on a slow share may take long: the thread ends on its own.
  if (load_) load_->abandoned = true;
}

void RunViewWindow::start_loading() {
  load_ = std::make_shared<Load>();
  load_->window = this;
  // The run is read on a worker; what it finds comes back to this thread.
  std::thread reader = start_thread([load = load_, request = evaluation_->request, run = run()] {
    // Runs on the window's thread, if the window is still there.
    const auto post = [&load](auto call) {
      if (load->abandoned) return;
      call_on_gui_thread(QCoreApplication::instance(), [load, call = std::move(call)]() mutable {
        if (RunViewWindow* window = load->window.data()) call(*window);
      });
    };
    try {
      const AnalysisSettings& s = request.settings;
      const std::string folder = s.one_sim_run.value_or(false)
                                     ? s.one_sim_direc.value_or("")
                                     : RunFolders(s.multi_sim_direc.value_or("")).find(run);
      KeyFileNodes nodes;
      std::string key;
      if (s.has_same_keyfile.value_or(false)) {
        key = s.same_keyfile_path.value_or("");
        nodes = extract_nodes_ids_from_key_file(key);
      } else {
        std::vector<std::string> ignored;
        const auto keys = keyword_files(folder, s.diff_keyfile_common_name.value_or(""));
        key = keys.empty() ? std::string() : keys.back();
        nodes = run_keyword_nodes(run, folder, s.diff_keyfile_common_name.value_or(""), ignored);
      }
      if (load->abandoned) return;
      RunGeometry g = load_run_geometry(folder, s.max_time.value_or(0), nodes,
                                        indicator_info(request.kind).local_frame);
      post([g = std::move(g), folder, key](RunViewWindow& w) mutable {
        w.on_loaded(std::move(g), folder, key);
      });
    } catch (...) {
      post([failure = std::current_exception()](RunViewWindow& w) {
        show_error(*w.dialogs_, &w, failure);
        emit w.ready();
        w.close();
      });
    }
  });
  reader.detach();
}

void RunViewWindow::build() {
  content_ = new QWidget;
  facts_ = new QTextEdit;
  facts_->setReadOnly(true);
  facts_->setAccessibleName("run_facts");
  facts_->setMinimumWidth(330);
  histories_ = new QCustomPlot;
  histories_->setMinimumSize(520, 260);
  side_ = new QCustomPlot;
  side_->setAccessibleName("side_view");
  side_->setMinimumSize(520, 320);
  connect(side_, &QCustomPlot::afterLayout, this, [this] { follow_side_shape(); });
  auto* plots = new QVBoxLayout;
  plots->addWidget(histories_, 1);
  plots->addWidget(side_, 1);
  auto* top_row = new QHBoxLayout(content_);
  top_row->addWidget(facts_);
  top_row->addLayout(plots, 1);

  slider_ = new QSlider(Qt::Horizontal);
  slider_->setAccessibleName("run_time");
  slider_->setRange(0, 0);
  connect(slider_, &QSlider::valueChanged, this,
          [this](int v) { set_step(static_cast<std::size_t>(v)); });
  time_label_ = new QLabel("t = ");
  play_ = new QPushButton("Play");
  play_->setObjectName("Play");
  timer_ = new QTimer(this);
  timer_->setInterval(40);
  connect(timer_, &QTimer::timeout, this, [this] {
    if (!geometry_) return;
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
  slider_->setEnabled(false);
  play_->setEnabled(false);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(content_, 1);
  layout->addLayout(controls);
  resize(1100, 720);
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
  if (s.has_critical_area && s.neg_threshold && s.pos_threshold)
    look.band = std::pair{*s.neg_threshold, *s.pos_threshold};
  return look;
}

namespace {

// A one-cell figure the size of the plot it is drawn into.
Figure cell_figure(const QCustomPlot& plot, PlotCell cell) {
  Figure f(1, 1);
  const double dpi = plot.logicalDpiY();
  f.width_in = std::max(1, plot.width()) / dpi;
  f.height_in = std::max(1, plot.height()) / dpi;
  f.cells[0] = std::move(cell);
  return f;
}

}  // namespace

void RunViewWindow::draw_histories() {
  std::optional<double> cursor;
  if (geometry_ && step_ < geometry_->times.size()) cursor = geometry_->times[step_];
  cursor_time_ = cursor.value_or(0);
  render_figure(cell_figure(*histories_, run_histories_cell(record(), look(), cursor)), *histories_,
                RenderContext{1.0, static_cast<double>(logicalDpiY())});
  histories_->replot(QCustomPlot::rpQueuedReplot);
}

void RunViewWindow::on_loaded(RunGeometry geometry, const std::string& folder,
                              const std::string& keyword_file) {
  geometry_ = std::move(geometry);
  fill_facts(folder, keyword_file);
  const RunRecord& r = record();
  const std::size_t steps = std::min(geometry_->times.size(), r.times.size());
  // Opens at the smaller of the two minima.
  std::size_t start = 0;
  if (!r.left.empty() && !r.right.empty()) {
    start = r.row.left_min <= r.row.right_min ? step_of_minimum(r.left) : step_of_minimum(r.right);
  }
  slider_->setEnabled(steps > 0);
  play_->setEnabled(steps > 0);
  {
    const QSignalBlocker quiet(slider_);
    slider_->setRange(0, static_cast<int>(steps == 0 ? 0 : steps - 1));
    slider_->setValue(static_cast<int>(start));
  }
  step_ = start;
  set_step(start);
  emit ready();
}

void RunViewWindow::set_step(std::size_t step) {
  if (!geometry_ || geometry_->times.empty()) return;
  step_ = std::min(step, geometry_->times.size() - 1);
  if (slider_->value() != static_cast<int>(step_)) {
    const QSignalBlocker quiet(slider_);
    slider_->setValue(static_cast<int>(step_));
  }
  time_label_->setText("t = " + three(geometry_->times[step_]));
  draw_histories();
  draw_side();
}

void RunViewWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The side view keeps equal scales in its new shape, once it has it.
  QMetaObject::invokeMethod(
      this, [this] { draw_side(); }, Qt::QueuedConnection);
}

void RunViewWindow::follow_side_shape() {
  const QRect area = side_->axisRect() != nullptr ? side_->axisRect()->rect() : QRect();
  if (area.width() <= 0 || area.height() <= 0) return;
  const double aspect = static_cast<double>(area.width()) / area.height();
  if (std::abs(aspect - side_aspect_) <= 0.005 * side_aspect_) return;
  side_aspect_ = aspect;
  QMetaObject::invokeMethod(
      this, [this] { draw_side(); }, Qt::QueuedConnection);
}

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
  if (top_->isChecked() != on) top_->setChecked(on);
  draw_side();
}

double RunViewWindow::drawn_distance(Side side) const {
  if (!geometry_) return 0;
  return sm::drawn_distance(record(), *geometry_, side, step_);
}

void RunViewWindow::draw_side() {
  if (!geometry_ || geometry_->times.empty()) return;
  if (!reach_) reach_ = side_reach(*geometry_, top_view_);
  render_figure(
      cell_figure(*side_, run_side_cell(record(), *geometry_, look(), *reach_, side_aspect_)),
      *side_, RenderContext{1.0, static_cast<double>(logicalDpiY())});
  side_->replot(QCustomPlot::rpQueuedReplot);
}

void RunViewWindow::save() {
  if (saving_->running()) return;
  const auto chosen = dialogs_->choose_figure_file(this, QString("run_%1.png").arg(run()));
  if (!chosen) return;
  const std::string target = chosen->toStdString();
  const QString ext = QFileInfo(*chosen).suffix().toLower();
  if (ext != "png" && ext != "pdf" && ext != "svg") {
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
  saving_->save(run_view_figure(record(), *geometry_, look(), *reach_, side_aspect_, facts_text_,
                                content_->width() / dpi, content_->height() / dpi),
                target, dpi);
}

bool RunViewWindow::saving() const { return saving_->running(); }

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
