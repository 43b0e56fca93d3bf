// The plot one figure is drawn on for a file.
// - Its layout can be kept: every drawing of a plot lays it out again, which
//   for a figure drawn in bands repeats the same work in every band (for 400
//   cells, ticks and labels of 1600 axes and a margin group that asks every
//   cell for every cell).
// - Taking a plot of hundreds of cells down costs the toolkit a square of
//   their count: a process that ends once its figure is written (the
//   drawer) leaves its plots to the system instead.
#pragma once

#include <qcustomplot.h>

#include "plot/shared_margin_group.h"

namespace sm {

class KeptLayoutPlot : public QCustomPlot {
 public:
  // While kept, drawing uses the layout the last drawing made.
  void keep_layout(bool keep) { kept_ = keep; }
  // What drawing fills the whole plot with first (the toolkit has no getter).
  QBrush background_brush() const { return mBackgroundBrush; }

 protected:
  void updateLayout() override {
    if (kept_) return;
    const SharedMarginGroup::Pass pass(*this);
    QCustomPlot::updateLayout();
  }

 private:
  bool kept_ = false;
};

// From now on, plots of figures are not taken down; for a process that
// ends once it has written its figure.
void leave_plots_to_process_end();

class FigurePlot {
 public:
  // An Error on any thread but the application's.
  FigurePlot();
  ~FigurePlot();
  FigurePlot(const FigurePlot&) = delete;
  FigurePlot& operator=(const FigurePlot&) = delete;
  KeptLayoutPlot& operator*() const { return *plot_; }
  KeptLayoutPlot* operator->() const { return plot_; }

 private:
  KeptLayoutPlot* plot_;
};

}  // namespace sm
