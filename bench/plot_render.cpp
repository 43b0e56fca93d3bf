// Draws the superplot of N synthetic runs of 1700 steps and the scatter figure
// to PNG, as the matplotlib baseline does, and prints the seconds of each.
#include <QApplication>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>

#include "engine/base_indicator.h"
#include "plot/figure_export.h"

namespace {

using Clock = std::chrono::steady_clock;

// An indicator whose runs are made up: the same figure content as a real evaluation.
class Synthetic : public sm::BaseIndicator {
 public:
  Synthetic(int n, bool band) : BaseIndicator(settings(n, band)) {
    set_texts("Nearest Node Global");
  }
  static sm::AnalysisSettings settings(int n, bool band) {
    sm::AnalysisSettings s;
    s.one_sim_run = false;
    s.multi_sim_indices = std::vector<std::int64_t>(static_cast<std::size_t>(n));
    s.true_data = sm::LabelTable{};
    s.has_critical_area = band;
    s.neg_threshold = -5;
    s.pos_threshold = 5;
    return s;
  }
  sm::ResultRow process_simulation(sm::PlotCell&, const sm::RunContext&) const override {
    return {};
  }

  sm::Figure superplot(int n) {
    sm::Figure fig = prepare_plot();
    std::vector<double> t(1700);
    for (std::size_t i = 0; i < t.size(); ++i) t[i] = 0.17 * static_cast<double>(i) / 1699.0;
    for (int r = 0; r < n; ++r) {
      const double low = -30.0 + 60.0 * std::fmod(0.3 + 0.618034 * r, 1.0);
      std::vector<double> left(t.size()), right(t.size());
      for (std::size_t i = 0; i < t.size(); ++i) {
        const double s = std::min(t[i] / 0.085, 1.0);
        left[i] = 35 - (35 - low) * s * s * (3 - 2 * s) + 0.6 * std::sin(300 * t[i] + r);
        right[i] = left[i] + 3 * std::sin(50 * t[i]);
      }
      sm::ResultRow row;
      row.run = r + 1;
      row.left_observed = std::string(r % 3 == 0 ? "Yes" : "No");
      row.right_observed = std::string(r % 2 == 0 ? "Yes" : "No");
      row.left_min = *std::min_element(left.begin(), left.end());
      row.right_min = *std::min_element(right.begin(), right.end());
      row.left_prediction = row.left_min < 0 ? "yes" : "no";
      row.right_prediction = row.right_min < 0 ? "yes" : "no";
      row.left_band = row.left_min < -5 ? "yes" : row.left_min <= 5 ? "critical" : "no";
      row.right_band = row.right_min < -5 ? "yes" : row.right_min <= 5 ? "critical" : "no";
      draw_cell(fig.cells[static_cast<std::size_t>(r)], t, row, left, right,
                sm::Color::named(row.left_prediction == "yes" ? "red" : "green"),
                sm::Color::named(row.right_prediction == "yes" ? "red" : "green"));
      table_.push_back(row);
    }
    return fig;
  }
};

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
