#include "plot/figure_plot.h"

#include <qcustomplot.h>

#include <atomic>

namespace sm {

namespace {

std::atomic<bool> leave_plots{false};

}  // namespace

void leave_plots_to_process_end() { leave_plots = true; }

FigurePlot::FigurePlot() : plot_(new KeptLayoutPlot) {}

FigurePlot::~FigurePlot() {
  if (!leave_plots) delete plot_;
}

}  // namespace sm
