/*
 * Shows a figure in a QCustomPlot and lets the user navigate it, read off coordinates and save it.
 * Resizes of the stage and the "Actual size" button both end in lay_out(), which places the plot
 * and, when the scale changes, renders the figure again and puts the visible ranges back. Mouse
 * drags and wheel turns change the axes inside the plot; a queued call then copies the ranges into
 * the history that Home, Back and Forward read. The flag syncing_ is shared by apply_view() and
 * the linked y axes, so that setting ranges in code does not set off the link.
 */
#include "plot/plot_window.h"

#include <fmt/format.h>
#include <qcustomplot.h>

#include <QAction>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QToolBar>
#include <QVBoxLayout>

#include "plot/figure_renderer.h"
#include "plot/figure_saving.h"
#include "plot/fitting.h"

namespace sm {

// The order matters at the end: the actions and the saving widget must exist before the first
// layout, and the history starts from the axis ranges that this layout leaves behind.
PlotWindow::PlotWindow(Figure figure, QWidget* parent, std::shared_ptr<Dialogs> dialogs)
    : QWidget(parent, Qt::Window), figure_(std::move(figure)), dialogs_(std::move(dialogs)) {
  setWindowTitle("Analysis Plot");
  // Closing the window deletes it, so a pointer held elsewhere is dead from then on.
  setAttribute(Qt::WA_DeleteOnClose);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* toolbar = new QToolBar(this);
  toolbar->setObjectName("navigation");
  layout->addWidget(toolbar);

  // The figure fills the canvas, drawn at the scale that fits it (letterboxed);
  // "Actual size" shows it at its size in inches in a scroll area instead.
  scroll_ = new QScrollArea(this);
  scroll_->setObjectName("canvas");
  scroll_->setWidgetResizable(true);
  scroll_->setAlignment(Qt::AlignCenter);
  stage_ = new QWidget;
  stage_->setObjectName("stage");
  // No layout: the stage follows the canvas, and the plot is placed in its middle by hand.
  plot_ = new QCustomPlot(stage_);
  // Without tracking, Qt reports moves only while a button is held, and the coordinates would not
  // follow a bare cursor.
  plot_->setMouseTracking(true);
  scroll_->setWidget(stage_);
  layout->addWidget(scroll_, 1);
  stage_->installEventFilter(this);
  const double logical = logicalDpiY();
  // Inches times the screen's logical dpi: 8 in at 96 dpi become 768 pixels.
  full_size_ = QSize(qRound(figure_.width_in * logical), qRound(figure_.height_in * logical));
  for (const PlotCell& cell : figure_.cells)
    cell_titles_.push_back(QString::fromStdString(cell.title));

  const auto add = [&](const char* name, const QString& text, const QString& tip, auto slot,
                       bool checkable) {
    QAction* a = toolbar->addAction(text);
    // The object name is the key by which action() finds the button again.
    a->setObjectName(name);
    a->setToolTip(tip);
    a->setCheckable(checkable);
    if (checkable) {
      // `toggled` also fires on setChecked() from code, which set_pan() and set_zoom() rely on to
      // switch each other off; `triggered` would not.
      connect(a, &QAction::toggled, this, slot);
    } else {
      connect(a, &QAction::triggered, this, slot);
    }
    return a;
  };
  add(
      "home", "Home", "Reset the original view", [this] { home(); }, false);
  add(
      "back", "Back", "Back to the previous view", [this] { back(); }, false);
  add(
      "forward", "Forward", "Forward to the next view", [this] { forward(); }, false);
  toolbar->addSeparator();
  add(
      "pan", "Pan", "Pan with the left mouse button", [this](bool on) { set_pan(on); }, true);
  add(
      "zoom", "Zoom", "Zoom to a rectangle", [this](bool on) { set_zoom(on); }, true);
  toolbar->addSeparator();
  add(
      "actual_size", "Actual size", "The figure at its own size, scrolled; again: fitted",
      [this](bool on) { set_actual_size(on); }, true);
  toolbar->addSeparator();
  add(
      "save", "Save", "Save the figure", [this] { save(); }, false);
  coordinates_ = new QLabel(this);
  coordinates_->setObjectName("coordinates");
  coordinates_->setMinimumWidth(240);
  toolbar->addSeparator();
  toolbar->addWidget(coordinates_);
  // In the toolbar, so that the canvas keeps its size (and the figure its
  // layout) while a save shows its progress.
  saving_ = new FigureSaving(dialogs_, this);
  // A widget in a toolbar is shown and hidden through the action that addWidget() returns, not
  // through the widget itself.
  QAction* saving = toolbar->addWidget(saving_);
  saving->setVisible(false);
  connect(saving_, &FigureSaving::busy, saving, &QAction::setVisible);

  connect(plot_, &QCustomPlot::mouseMove, this,
          [this](QMouseEvent* e) { show_coordinates(e->pos()); });
  // The plot applies a drag or zoom after it reports the event: record the view afterwards.
  const auto record_later = [this] {
    QMetaObject::invokeMethod(
        this, [this] { record_view(); }, Qt::QueuedConnection);
  };
  connect(plot_, &QCustomPlot::mouseRelease, this, record_later);
  connect(plot_, &QCustomPlot::mouseDoubleClick, this, [this](QMouseEvent* event) {
    const int cell = cell_at(event->pos());
    if (cell >= 0) emit cell_double_clicked(cell);
  });
  connect(plot_, &QCustomPlot::mouseWheel, this, record_later);
  const QSize screen = parent != nullptr && parent->screen() != nullptr
                           ? parent->screen()->availableSize()
                           : QSize(1600, 1000);
  const int chrome = toolbar->sizeHint().height() + 4;
  // The figure's full size plus a small margin, but at most nine tenths of the screen: without a
  // parent that is 1440 by 900.
  resize(std::min(full_size_.width() + 4, screen.width() * 9 / 10),
         std::min(full_size_.height() + chrome, screen.height() * 9 / 10));
  // scale_ is still 0 here, so this always renders, and there is no earlier view to keep.
  set_actual_size(false);
  history_.emplace(current_view());
}

PlotWindow::~PlotWindow() = default;

void PlotWindow::protect(InputFiles inputs) { saving_->protect(std::move(inputs)); }

double PlotWindow::scale() const { return scale_; }

void PlotWindow::set_actual_size(bool on) {
  actual_size_ = on;
  scroll_->setHorizontalScrollBarPolicy(on ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  scroll_->setVerticalScrollBarPolicy(on ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  // The scroll area resizes the stage with itself but not below this minimum, which is what makes
  // the bars appear; a minimum of 0 lets the stage shrink with the canvas again.
  stage_->setMinimumSize(on ? full_size_ : QSize(0, 0));
  lay_out();
}

bool PlotWindow::eventFilter(QObject* watched, QEvent* event) {
  // A burst of resizes lays the figure out once, when they are over.
  if (watched == stage_ && event->type() == QEvent::Resize && !layout_pending_) {
    layout_pending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
          // Cleared before the layout, so that a resize arriving during it can queue another one.
          layout_pending_ = false;
          lay_out();
        },
        Qt::QueuedConnection);
  }
  return QWidget::eventFilter(watched, event);
}

void PlotWindow::lay_out() {
  const Placement placed = place_figure(full_size_, stage_->size(), !actual_size_, isVisible());
  const double s = placed.scale;
  const QRect place = placed.rect;
  const QSize size = place.size();
  if (s == scale_ && plot_->geometry() == place) return;
  // Same scale and size, only another place: moving the plot spares the rendering.
  if (s == scale_ && plot_->size() == size) {
    plot_->move(place.topLeft());
    return;
  }
  // The figure is laid out anew at the new scale; the view (zoom, pan) stays.
  const bool keep_view = scale_ > 0;
  // Must be read before render_figure() runs, since the ranges live only in the plot's axes.
  const View view = keep_view ? current_view() : View{};
  scale_ = s;
  plot_->setGeometry(place);
  render_figure(figure_, *plot_, RenderContext{s, static_cast<double>(logicalDpiY())});
  plot_->setInteraction(QCP::iRangeZoom, true);
  // Set again from the button's state, so that a resize does not end panning.
  plot_->setInteraction(QCP::iRangeDrag, action("pan") != nullptr && action("pan")->isChecked());
  for (QCPAxisRect* rect : plot_->axisRects()) {
    rect->setRangeDrag(Qt::Horizontal | Qt::Vertical);
    rect->setRangeZoom(Qt::Horizontal | Qt::Vertical);
  }
  if (figure_.share_y) link_shared_y();
  if (keep_view) {
    apply_view(view);
  } else if (isVisible()) {
    plot_->replot();
  }
}

int PlotWindow::cell_at(const QPoint& at) const {
  QCPAxisRect* rect = plot_->axisRectAt(at);
  // rect() is the area inside the margins, so a point on the tick labels or the axis title counts
  // as no cell.
  if (rect == nullptr || !rect->rect().contains(at)) return -1;
  return static_cast<int>(plot_->axisRects().indexOf(rect));
}

QAction* PlotWindow::action(const QString& name) const { return findChild<QAction*>(name); }

QString PlotWindow::coordinates() const { return coordinates_->text(); }

View PlotWindow::current_view() const {
  View view;
  for (QCPAxisRect* rect : plot_->axisRects()) {
    const QCPRange x = rect->axis(QCPAxis::atBottom)->range();
    const QCPRange y = rect->axis(QCPAxis::atLeft)->range();
    view.push_back({x.lower, x.upper, y.lower, y.upper});
  }
  return view;
}

// Matches ranges to cells by position, as current_view() wrote them, and stops at the shorter of
// the two. With shared y and no syncing_, each cell's y range would spread to all the others and
// the last cell's would win.
void PlotWindow::apply_view(const View& view) {
  syncing_ = true;
  const auto rects = plot_->axisRects();
  for (int i = 0; i < rects.size() && static_cast<std::size_t>(i) < view.size(); ++i) {
    const CellView& v = view[static_cast<std::size_t>(i)];
    rects[i]->axis(QCPAxis::atBottom)->setRange(v.x_lower, v.x_upper);
    rects[i]->axis(QCPAxis::atLeft)->setRange(v.y_lower, v.y_upper);
  }
  syncing_ = false;
  plot_->replot(QCustomPlot::rpQueuedReplot);
}

void PlotWindow::record_view() { history_->record(current_view()); }

// Going home is recorded as a step of its own, while back() and forward() move through the history
// without recording. The new ranges can be read at once, although the replot is still queued.
void PlotWindow::home() {
  apply_view(history_->home());
  record_view();
}

void PlotWindow::back() {
  // A null pointer from the history leaves the view as it is.
  if (const View* view = history_->back()) apply_view(*view);
}

void PlotWindow::forward() {
  if (const View* view = history_->forward()) apply_view(*view);
}

// Unchecking "zoom" runs set_zoom(false) through its signal, which clears the selection rectangle
// before dragging is enabled; that call has `on` false, so the two do not call each other in
// circles.
void PlotWindow::set_pan(bool on) {
  if (on && action("zoom")->isChecked()) action("zoom")->setChecked(false);
  plot_->setInteraction(QCP::iRangeDrag, on);
}

void PlotWindow::set_zoom(bool on) {
  if (on && action("pan")->isChecked()) action("pan")->setChecked(false);
  plot_->setSelectionRectMode(on ? QCP::srmZoom : QCP::srmNone);
}

// Does nothing while a save is running or when no file is chosen. It hands over the figure, not
// the plot, so the current zoom and pan are not passed on.
void PlotWindow::save() {
  if (saving_->running()) return;
  const auto file = dialogs_->choose_figure_file(this, "figure.png");
  if (!file) return;
  saving_->save(figure_, file->toStdString(), static_cast<double>(logicalDpiY()));
}

bool PlotWindow::saving() const { return saving_->running(); }

void PlotWindow::show_coordinates(const QPoint& at) {
  QCPAxisRect* rect = plot_->axisRectAt(at);
  if (rect == nullptr || !rect->rect().contains(at)) {
    coordinates_->clear();
    return;
  }
  const double x = rect->axis(QCPAxis::atBottom)->pixelToCoord(at.x());
  const double y = rect->axis(QCPAxis::atLeft)->pixelToCoord(at.y());
  // Four significant digits: 1234.567 shows as 1235, 0.000123456 as 0.0001235.
  QString text = QString::fromStdString(fmt::format("x={:.4g}  y={:.4g}", x, y));
  // The cell's title names it: the run number on the superplot.
  const auto index = static_cast<std::size_t>(plot_->axisRects().indexOf(rect));
  if (index < cell_titles_.size() && !cell_titles_[index].isEmpty())
    text = cell_titles_[index] + ":  " + text;
  coordinates_->setText(text);
}

void PlotWindow::link_shared_y() {
  // One y axis for all cells: moving one moves them all.
  for (QCPAxisRect* rect : plot_->axisRects()) {
    QCPAxis* axis = rect->axis(QCPAxis::atLeft);
    connect(axis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this,
            [this, axis](const QCPRange& r) {
              // Setting the other axes emits their own rangeChanged; the flag makes those handlers
              // return at once. With three cells, dragging the first sets the second and third
              // once each.
              if (syncing_) return;
              syncing_ = true;
              for (QCPAxisRect* other : plot_->axisRects()) {
                if (other->axis(QCPAxis::atLeft) != axis) other->axis(QCPAxis::atLeft)->setRange(r);
              }
              syncing_ = false;
            });
  }
}

// The window keeps its own copy of the figure, so the caller's may go away. The caller must not
// delete the window after it has been closed.
PlotWindow* display_plot(const Figure& figure, QWidget* parent, std::shared_ptr<Dialogs> dialogs) {
  auto* window = new PlotWindow(figure, parent, std::move(dialogs));
  window->show();
  return window;
}

}  // namespace sm
