// A figure model shown in a window: the one widget the windows show figures
// with, so that none of them lays out or draws a figure itself. A figure is
// shown at its own size (the view takes that size), fitted to the view, or
// as a single cell the size of the view.
#pragma once

#include <QWidget>

#include "figures/figure.h"

class QCustomPlot;

namespace sm {

class FigureView : public QWidget {
  Q_OBJECT

 public:
  explicit FigureView(QWidget* parent = nullptr);

  // The figure laid out for the screen at its size in inches, drawn in the
  // view as large as the view is.
  void show_figure(const Figure& figure);
  // The same, the view taking the figure's size (put it in a scroll area
  // when it may be larger).
  void show_own_size(const Figure& figure);
  // The figure laid out to fill the view (its size in inches follows the view).
  void show_fitted(Figure figure);
  // One cell as a figure the size of the view, drawn once the event loop
  // turns (a run view's step moves often).
  void show_cell(PlotCell cell);

  // Width over height of the first axes' drawing area; 0 before a layout.
  double axes_aspect() const;
  // The plotting widget behind the view, for tests that look into what is drawn.
  QCustomPlot* plot() const { return plot_; }

 signals:
  // The view was laid out again (its shape may have changed).
  void laid_out();

 private:
  QCustomPlot* plot_ = nullptr;
};

}  // namespace sm
