// The plot window panning the 10 x 10 superplot in a 1600 x 1000 window
// (offscreen): the median time of one frame, first at actual size, then in
// the fitted view (last line). Frames are drawn as a drag draws them.
#include "plot/plot_window.h"

#include <qcustomplot.h>

#include <QAction>
#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "bench/synthetic_superplot.h"

namespace {

double median_frame_ms(sm::PlotWindow& w) {
  QCustomPlot* plot = w.plot();
  // What QCustomPlot does while the mouse drags.
  plot->setNotAntialiasedElements(QCP::aeAll);
  QCPAxis* x = plot->axisRects()[0]->axis(QCPAxis::atBottom);
  QCPAxis* y = plot->axisRects()[0]->axis(QCPAxis::atLeft);
  std::vector<double> ms;
  for (int frame = 0; frame < 21; ++frame) {
    const double step = frame % 2 == 0 ? 0.01 : -0.01;
    x->moveRange(step * x->range().size());
    y->moveRange(step * y->range().size());
    const auto start = std::chrono::steady_clock::now();
    plot->replot(QCustomPlot::rpImmediateRefresh);
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                     .count());
  }
  plot->setNotAntialiasedElements(QCP::aeNone);
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  sm::bench::Synthetic indicator(100, false);
  sm::PlotWindow w(indicator.superplot(100), nullptr, nullptr);
  w.resize(1600, 1000);
  w.show();
  for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
  w.action("actual_size")->trigger();
  for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
  std::printf("pan frame 10x10 actual size: %.1f ms\n", median_frame_ms(w));
  w.action("actual_size")->trigger();
  for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
  std::printf("pan frame 10x10: %.1f ms\n", median_frame_ms(w));
  return 0;
}
