#include "plot/plot_window.h"

#include <fmt/format.h>
#include <qcustomplot.h>

#include <QAction>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QScrollArea>
#include <QToolBar>
#include <QVBoxLayout>

#include "base/error_table.h"
#include "plot/figure_export.h"
#include "plot/figure_renderer.h"

namespace sm {

namespace {

class StandardDialogs : public PlotDialogs {
 public:
  std::optional<std::string> save_file_name(QWidget* parent,
                                            const std::string& suggested) override {
    const QString file = QFileDialog::getSaveFileName(
        parent, "Save the figure", QString::fromStdString(suggested),
        "PNG (*.png);;JPEG (*.jpg *.jpeg);;BMP (*.bmp);;PDF (*.pdf);;SVG (*.svg)");
    if (file.isEmpty()) return std::nullopt;
    return file.toStdString();
  }
  void show_error(QWidget* parent, const std::string& title, const std::string& text) override {
    QMessageBox::critical(parent, QString::fromStdString(title), QString::fromStdString(text));
  }
};

}  // namespace

std::shared_ptr<PlotDialogs> standard_plot_dialogs() { return std::make_shared<StandardDialogs>(); }

PlotWindow::PlotWindow(Figure figure, QWidget* parent, std::shared_ptr<PlotDialogs> dialogs)
    : QWidget(parent, Qt::Window), figure_(std::move(figure)), dialogs_(std::move(dialogs)) {
  setWindowTitle("Analysis Plot");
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
  plot_->setMouseTracking(true);
  scroll_->setWidget(stage_);
  layout->addWidget(scroll_, 1);
  stage_->installEventFilter(this);
  const double logical = logicalDpiY();
  full_size_ = QSize(qRound(figure_.width_in * logical), qRound(figure_.height_in * logical));
  for (const PlotCell& cell : figure_.cells)
    cell_titles_.push_back(QString::fromStdString(cell.title));

  const auto add = [&](const char* name, const QString& text, const QString& tip, auto slot,
                       bool checkable) {
    QAction* a = toolbar->addAction(text);
    a->setObjectName(name);
    a->setToolTip(tip);
    a->setCheckable(checkable);
    if (checkable) {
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

  connect(plot_, &QCustomPlot::mouseMove, this,
          [this](QMouseEvent* e) { show_coordinates(e->pos()); });
  // The plot applies a drag or zoom after it reports the event: record the view afterwards.
  const auto record_later = [this] {
    QMetaObject::invokeMethod(
        this, [this] { record_view(); }, Qt::QueuedConnection);
  };
  connect(plot_, &QCustomPlot::mouseRelease, this, record_later);
  connect(plot_, &QCustomPlot::mouseWheel, this, record_later);
  const QSize screen = parent != nullptr && parent->screen() != nullptr
                           ? parent->screen()->availableSize()
                           : QSize(1600, 1000);
  const int chrome = toolbar->sizeHint().height() + 4;
  resize(std::min(full_size_.width() + 4, screen.width() * 9 / 10),
         std::min(full_size_.height() + chrome, screen.height() * 9 / 10));
  set_actual_size(false);
  history_.push_back(current_view());
}

PlotWindow::~PlotWindow() = default;

double PlotWindow::scale() const { return scale_; }

void PlotWindow::set_actual_size(bool on) {
  actual_size_ = on;
  scroll_->setHorizontalScrollBarPolicy(on ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  scroll_->setVerticalScrollBarPolicy(on ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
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
          layout_pending_ = false;
          lay_out();
        },
        Qt::QueuedConnection);
  }
  return QWidget::eventFilter(watched, event);
}

void PlotWindow::lay_out() {
  double s = 1.0;
  if (!actual_size_) {
    const QSize room = stage_->size();
    s = std::min(static_cast<double>(room.width()) / full_size_.width(),
                 static_cast<double>(room.height()) / full_size_.height());
    // Not shown yet: the canvas has no size; laid out again when it has one.
    if (!(s > 0) || !isVisible()) s = std::min(1.0, std::max(s, 0.1));
  }
  const QSize size(std::max(1, qRound(full_size_.width() * s)),
                   std::max(1, qRound(full_size_.height() * s)));
  const QRect place(QPoint(std::max(0, (stage_->width() - size.width()) / 2),
                           std::max(0, (stage_->height() - size.height()) / 2)),
                    size);
  if (s == scale_ && plot_->geometry() == place) return;
  if (s == scale_ && plot_->size() == size) {
    plot_->move(place.topLeft());
    return;
  }
  // The figure is laid out anew at the new scale; the view (zoom, pan) stays.
  const bool keep_view = scale_ > 0;
  const View view = keep_view ? current_view() : View{};
  scale_ = s;
  plot_->setGeometry(place);
  render_figure(figure_, *plot_, RenderContext{s, static_cast<double>(logicalDpiY())});
  plot_->setInteraction(QCP::iRangeZoom, true);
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

QAction* PlotWindow::action(const QString& name) const { return findChild<QAction*>(name); }

QString PlotWindow::coordinates() const { return coordinates_->text(); }

PlotWindow::View PlotWindow::current_view() const {
  View view;
  for (QCPAxisRect* rect : plot_->axisRects()) {
    view.emplace_back(rect->axis(QCPAxis::atBottom)->range(), rect->axis(QCPAxis::atLeft)->range());
  }
  return view;
}

void PlotWindow::apply_view(const View& view) {
  syncing_ = true;
  const auto rects = plot_->axisRects();
  for (int i = 0; i < rects.size() && static_cast<std::size_t>(i) < view.size(); ++i) {
    rects[i]->axis(QCPAxis::atBottom)->setRange(view[static_cast<std::size_t>(i)].first);
    rects[i]->axis(QCPAxis::atLeft)->setRange(view[static_cast<std::size_t>(i)].second);
  }
  syncing_ = false;
  plot_->replot(QCustomPlot::rpQueuedReplot);
}

void PlotWindow::record_view() {
  View view = current_view();
  if (view == history_[position_]) return;
  history_.resize(position_ + 1);  // a new view drops the forward ones
  history_.push_back(std::move(view));
  position_ = history_.size() - 1;
}

void PlotWindow::home() {
  apply_view(history_.front());
  record_view();
}

void PlotWindow::back() {
  if (position_ == 0) return;
  apply_view(history_[--position_]);
}

void PlotWindow::forward() {
  if (position_ + 1 >= history_.size()) return;
  apply_view(history_[++position_]);
}

void PlotWindow::set_pan(bool on) {
  if (on && action("zoom")->isChecked()) action("zoom")->setChecked(false);
  plot_->setInteraction(QCP::iRangeDrag, on);
}

void PlotWindow::set_zoom(bool on) {
  if (on && action("pan")->isChecked()) action("pan")->setChecked(false);
  plot_->setSelectionRectMode(on ? QCP::srmZoom : QCP::srmNone);
}

void PlotWindow::save() {
  const auto file = dialogs_->save_file_name(this, "figure.png");
  if (!file) return;
  try {
    save_fig(figure_, *file, {"", 0, static_cast<double>(logicalDpiY())});
  } catch (const std::exception& e) {
    const ErrorReport report = error_report(e);
    dialogs_->show_error(this, report.title, report.text);
  }
}

void PlotWindow::show_coordinates(const QPoint& at) {
  QCPAxisRect* rect = plot_->axisRectAt(at);
  if (rect == nullptr || !rect->rect().contains(at)) {
    coordinates_->clear();
    return;
  }
  const double x = rect->axis(QCPAxis::atBottom)->pixelToCoord(at.x());
  const double y = rect->axis(QCPAxis::atLeft)->pixelToCoord(at.y());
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
              if (syncing_) return;
              syncing_ = true;
              for (QCPAxisRect* other : plot_->axisRects()) {
                if (other->axis(QCPAxis::atLeft) != axis) other->axis(QCPAxis::atLeft)->setRange(r);
              }
              syncing_ = false;
            });
  }
}

PlotWindow* display_plot(const Figure& figure, QWidget* parent,
                         std::shared_ptr<PlotDialogs> dialogs) {
  auto* window = new PlotWindow(figure, parent, std::move(dialogs));
  window->show();
  return window;
}

}  // namespace sm
