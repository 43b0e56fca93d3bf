/*
 * Each way of showing a figure settles its size in inches, has render_figure rebuild the plot at
 * scale 1 for the screen's resolution, and then replots. The modes differ in whether the view
 * follows the figure's size or the figure follows the view's. Layouts of the plot are passed on as
 * laid_out, after which axes_aspect gives the new shape.
 */
#include "plot/figure_view.h"

#include <qcustomplot.h>

#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "plot/figure_renderer.h"

namespace sm {

FigureView::FigureView(QWidget* parent) : QWidget(parent) {
  plot_ = new QCustomPlot(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(plot_);
  connect(plot_, &QCustomPlot::afterLayout, this, [this] { emit laid_out(); });
}

void FigureView::show_figure(const Figure& figure) {
  render_figure(figure, *plot_, RenderContext{1.0, static_cast<double>(logicalDpiY())});
  plot_->replot();
}

void FigureView::show_own_size(const Figure& figure) {
  const double dpi = logicalDpiY();
  // Rounded to whole pixels: 6.4 inches at 96 dpi are 614.4, so the view is 614 wide.
  setFixedSize(static_cast<int>(std::lround(figure.width_in * dpi)),
               static_cast<int>(std::lround(figure.height_in * dpi)));
  render_figure(figure, *plot_, RenderContext{1.0, dpi});
  plot_->replot();
}

void FigureView::show_fitted(Figure figure) {
  const double dpi = logicalDpiY();
  // The figure is the method's own copy, so the caller's size stays as it was.
  figure.width_in = plot_->width() / dpi;
  figure.height_in = plot_->height() / dpi;
  render_figure(figure, *plot_, RenderContext{1.0, dpi});
  plot_->replot();
}

void FigureView::show_cell(PlotCell cell) {
  Figure f(1, 1);
  const double dpi = plot_->logicalDpiY();
  // At least one pixel, so that a view without room still gives a figure of positive size.
  f.width_in = std::max(1, plot_->width()) / dpi;
  f.height_in = std::max(1, plot_->height()) / dpi;
  f.cells[0] = std::move(cell);
  render_figure(f, *plot_, RenderContext{1.0, static_cast<double>(logicalDpiY())});
  // Queued, so several steps within one turn of the event loop share one replot.
  plot_->replot(QCustomPlot::rpQueuedReplot);
}

double FigureView::axes_aspect() const {
  const QRect area = plot_->axisRect() != nullptr ? plot_->axisRect()->rect() : QRect();
  if (area.width() <= 0 || area.height() <= 0) return 0;
  return static_cast<double>(area.width()) / area.height();
}

}  // namespace sm
