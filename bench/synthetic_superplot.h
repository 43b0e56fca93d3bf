// An indicator whose runs are made up: the superplot and scatter figure of N
// runs of 1700 steps, the same content as a real evaluation, for benchmarks.
#pragma once

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "indicators/base_indicator.h"

namespace sm::bench {

// The runs are computed in superplot() and drawn straight into the figure's cells, so the two
// evaluation overrides stay empty.
class Synthetic : public sm::BaseIndicator {
 public:
  Synthetic(int n, bool band) : BaseIndicator(settings(n, band)) {
    set_texts("Nearest Node Global");
  }
  static sm::AnalysisSettings settings(int n, bool band) {
    sm::AnalysisSettings s;
    s.one_sim_run = false;
    // Only the number of indices matters here: all n are zero, and superplot() numbers its rows
    // itself.
    s.multi_sim_indices = std::vector<std::int64_t>(static_cast<std::size_t>(n));
    s.true_data = sm::LabelTable{};
    s.has_critical_area = band;
    s.neg_threshold = -5;
    s.pos_threshold = 5;
    return s;
  }
  sm::RunRecord evaluate_run(const sm::RunContext&) const override { return {}; }
  void compute_run(const sm::RunContext&, const sm::RunData&, sm::RunDerived&,
                   sm::RunRecord&) const override {}

  // Needs a cell for each of the n runs, as run r is drawn into fig.cells[r]; the constructor's n
  // fixes the settings beforehand.
  sm::Figure superplot(int n) {
    sm::Figure fig = prepare_plot();
    std::vector<double> t(1700);
    // Dividing by 1699, not 1700, makes the last time exactly the full 0.17.
    for (std::size_t i = 0; i < t.size(); ++i) t[i] = 0.17 * static_cast<double>(i) / 1699.0;
    for (int r = 0; r < n; ++r) {
      // Spreads the runs' low points over -30 to 30 without random numbers, so each call draws the
      // same curves: r = 0 gives -12, r = 1 about 25.1, r = 2 about 2.2.
      const double low = -30.0 + 60.0 * std::fmod(0.3 + 0.618034 * r, 1.0);
      std::vector<double> left(t.size()), right(t.size());
      for (std::size_t i = 0; i < t.size(); ++i) {
        const double s = std::min(t[i] / 0.085, 1.0);
        // A smooth fall from 35 to low, halfway at s = 0.5 and level once s stays at 1 from t =
        // 0.085, plus a ripple shifted by r.
        left[i] = 35 - (35 - low) * s * s * (3 - 2 * s) + 0.6 * std::sin(300 * t[i] + r);
        right[i] = left[i] + 3 * std::sin(50 * t[i]);
      }
      sm::RunRecord record;
      record.times = t;
      record.left = left;
      record.right = right;
      sm::ResultRow& row = record.row;
      row.run = r + 1;
      row.left_observed = std::string(r % 3 == 0 ? "Yes" : "No");
      row.right_observed = std::string(r % 2 == 0 ? "Yes" : "No");
      row.left_min = *std::min_element(left.begin(), left.end());
      row.right_min = *std::min_element(right.begin(), right.end());
      row.left_prediction = sm::sign_change(left);
      row.right_prediction = sm::sign_change(right);
      // The band -5 to 5, inclusive.
      row.left_band = sm::band_class(row.left_min, std::pair{-5.0, 5.0}, true);
      row.right_band = sm::band_class(row.right_min, std::pair{-5.0, 5.0}, true);
      // Any prediction other than Yes is drawn green.
      const auto colour = [](sm::Prediction p) {
        return sm::Color::named(p == sm::Prediction::Yes ? "red" : "green");
      };
      sm::draw_run_cell(fig.cells[static_cast<std::size_t>(r)], record,
                        {SUPERPLOT_BIG_TITLE, SUPERPLOT_Y_LABEL, band()},
                        colour(row.left_prediction), colour(row.right_prediction));
      table_.push_back(row);
    }
    return fig;
  }
};

}  // namespace sm::bench
