#include "plot/figure_plot.h"

#include <qcustomplot.h>

#include <QCoreApplication>
#include <QThread>
#include <atomic>

#include "base/errors.h"

namespace sm {

namespace {

std::atomic<bool> leave_plots{false};

// A plot is a widget: the toolkit allows widgets on the application's
// thread alone. Workers hand figures to the drawer process instead.
KeptLayoutPlot* plot_on_gui_thread() {
  const QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr || QThread::currentThread() != app->thread())
    throw Error("A figure can only be drawn on the application's thread.");
  return new KeptLayoutPlot;
}

}  // namespace

void leave_plots_to_process_end() { leave_plots = true; }

FigurePlot::FigurePlot() : plot_(plot_on_gui_thread()) {}

FigurePlot::~FigurePlot() {
  if (!leave_plots) delete plot_;
}

}  // namespace sm
