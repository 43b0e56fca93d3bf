// Draws the superplot of N synthetic runs of 1700 steps and the scatter figure
// to PNG, as the matplotlib baseline does, and prints the seconds of each.
#include <QApplication>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>

#include "bench/synthetic_superplot.h"
#include "plot/figure_export.h"

namespace {

using Clock = std::chrono::steady_clock;
using sm::bench::Synthetic;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s N SUPERPLOT.png SCATTER.png [--band]\n", argv[0]);
    return 2;
  }
  const auto start = Clock::now();
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int n = std::atoi(argv[1]);
  Synthetic indicator(n, argc > 4 && std::string(argv[4]) == "--band");
  auto stamp = Clock::now();
  const sm::Figure superplot = indicator.superplot(n);
  sm::save_fig(superplot, argv[2]);
  std::printf("%-18s %8.3f s\n", "superplot", seconds_since(stamp));
  stamp = Clock::now();
  sm::save_fig(indicator.create_four_scatter_plots(), argv[3]);
  std::printf("%-18s %8.3f s\n", "scatter", seconds_since(stamp));
  std::printf("%-18s %8.3f s\n", "total", seconds_since(start));
  return 0;
}
