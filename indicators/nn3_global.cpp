/*
 * Measures, at every time step and for each side, the x distance between an ASIS node and a belt
 * node chosen anew at that step, in global coordinates. The belt nodes closest in y form a short
 * list, and the z gap decides among them. The distances and the IDs of the chosen nodes go into
 * the record, which is then scored. The curves are coloured from the scored row.
 */
#include "indicators/nn3_global.h"

#include <cmath>

#include "indicators/indicator_table.h"
#include "runs/node_lookup.h"
#include "runs/x_distance.h"

namespace sm {

NN3_Global::NN3_Global(AnalysisSettings settings, bool max_z)
    : BaseIndicator(std::move(settings)), use_max_z(max_z) {
  set_texts(indicator_info(IndicatorKind::NNGlobal).name);
}

void NN3_Global::compute_run(const RunContext& ctx, const RunData& run, RunDerived& /*derived*/,
                             RunRecord& record) const {
  const auto asis = get_ASIS_indices(run.ids, ctx.l_ASIS, ctx.r_ASIS);
  const auto belt = get_belt_node_indices(run.ids, *ctx.belt_node_ids);
  // Must come before the histories, which read `order` up to index 2 * nm - 1 without checking.
  require_candidates(belt.size());

  // `gaps` and `order` are scratch space that each step overwrites, kept outside the lambda to
  // save allocations.
  std::vector<double> gaps(belt.size());
  std::vector<std::size_t> order;
  std::vector<std::int64_t> left_nodes(run.steps), right_nodes(run.steps);
  const auto history = [&](std::size_t a, std::vector<std::int64_t>& picked) {
    std::vector<double> d(run.steps);
    for (std::size_t f = 0; f < run.steps; ++f) {
      const double ay = run.at(run.y, f, a);
      const double az = run.at(run.z, f, a);
      for (std::size_t k = 0; k < belt.size(); ++k)
        gaps[k] = std::fabs(run.at(run.y, f, belt[k]) - ay);
      lateral_candidates(gaps, order);
      std::size_t chosen = order[0];
      double best = std::fabs(run.at(run.z, f, belt[chosen]) - az);
      for (std::size_t c = 1; c < 2 * nm; ++c) {
        const double dz = std::fabs(run.at(run.z, f, belt[order[c]]) - az);
        // Both comparisons are strict, so on a tie the earlier candidate stays. With z gaps 5, 3,
        // 3 the second candidate is chosen, or the first when use_max_z is set.
        if (use_max_z ? dz > best : dz < best) {
          best = dz;
          chosen = order[c];
        }
      }
      d[f] = x_distance(run.at(run.x, f, a), run.at(run.x, f, belt[chosen]));
      // `chosen` is a position in `belt`; belt[chosen] is the column in the run's data, and only
      // run.ids gives the node ID.
      picked[f] = run.ids[belt[chosen]];
    }
    return d;
  };
  std::vector<double> left = history(asis[0], left_nodes);
  std::vector<double> right = history(asis[1], right_nodes);
  record.row.run = ctx.run;
  record.times = run.times;
  record.left_nodes = std::move(left_nodes);
  record.right_nodes = std::move(right_nodes);
  score(record, std::move(left), std::move(right), true);
}

std::pair<Color, Color> NN3_Global::curve_colours(const ResultRow& row) const {
  // With the critical band on, the prediction is ignored, and every class but Yes and Critical is
  // green.
  const auto colour = [&](Prediction prediction, BandClass band) {
    if (s_.has_critical_area)
      return Color::named(band == BandClass::Yes        ? "red"
                          : band == BandClass::Critical ? "orange"
                                                        : "green");
    return Color::named(prediction == Prediction::Yes ? "red" : "green");
  };
  return {colour(row.left_prediction, row.left_band), colour(row.right_prediction, row.right_band)};
}

}  // namespace sm
