// The plot one figure is drawn on for a file. Taking a plot of hundreds of
// cells down costs the toolkit a square of their count (a tenth of drawing
// it): a process that ends once its figure is written (the drawer) leaves
// its plots to the system instead.
#pragma once

class QCustomPlot;

namespace sm {

// From now on, plots of figures are not taken down; for a process that
// ends once it has written its figure.
void leave_plots_to_process_end();

class FigurePlot {
 public:
  FigurePlot();
  ~FigurePlot();
  FigurePlot(const FigurePlot&) = delete;
  FigurePlot& operator=(const FigurePlot&) = delete;
  QCustomPlot& operator*() const { return *plot_; }
  QCustomPlot* operator->() const { return plot_; }

 private:
  QCustomPlot* plot_;
};

}  // namespace sm
