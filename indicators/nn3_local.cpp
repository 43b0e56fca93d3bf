/*
 * Measures, at every time step and for each side, the local x distance between an ASIS node and a
 * belt node chosen anew at that step. Only the columns needed are transformed into the local
 * frame, and the histories then work on positions in that reduced set. Candidates are shortlisted
 * by their gap in local y, and the smallest local x wins.
 */
#include "indicators/nn3_local.h"

#include <cmath>

#include "indicators/indicator_table.h"
#include "runs/local_frame.h"
#include "runs/node_lookup.h"
#include "runs/x_distance.h"

namespace sm {

NN3_Local::NN3_Local(AnalysisSettings settings) : BaseIndicator(std::move(settings)) {
  set_texts(indicator_info(IndicatorKind::NNLocal).name);
}

void NN3_Local::compute_run(const RunContext& ctx, const RunData& run, RunDerived& derived,
                            RunRecord& record) const {
  const auto frame = get_local_CoSy(run.ids);
  std::vector<std::size_t> columns = get_belt_node_indices(run.ids, *ctx.belt_node_ids);
  // Taken before the ASIS columns are appended: positions 0 to b - 1 are belt nodes, b is the left
  // ASIS and b + 1 the right.
  const std::size_t b = columns.size();
  const auto asis = get_ASIS_indices(run.ids, ctx.l_ASIS, ctx.r_ASIS);
  require_candidates(b);
  // Only the belt and ASIS columns are transformed: the same numbers as all.
  columns.push_back(asis[0]);
  columns.push_back(asis[1]);
  const LocalPoints& local = derived.local_points(run, frame, columns);

  std::vector<double> gaps(b);
  std::vector<std::size_t> order;
  std::vector<std::int64_t> left_nodes(run.steps), right_nodes(run.steps);
  const auto history = [&](std::size_t a, std::vector<std::int64_t>& picked) {
    std::vector<double> d(run.steps);
    for (std::size_t f = 0; f < run.steps; ++f) {
      // The points lie step after step, `count` values each: with 42 columns, step 2 starts at
      // index 84.
      const double* ly = &local.y[f * local.count];
      const double* lx = &local.x[f * local.count];
      // Stops at b, so an ASIS node can never be its own nearest candidate.
      for (std::size_t k = 0; k < b; ++k) gaps[k] = std::fabs(ly[k] - ly[a]);
      lateral_candidates(gaps, order);
      std::size_t lowest = order[0];
      for (std::size_t c = 1; c < 2 * nm; ++c) {
        // Compares signed values, not distances: a local x of -3 beats 1. On a tie the candidate
        // listed earlier stays.
        if (lx[order[c]] < lx[lowest]) lowest = order[c];
      }
      d[f] = x_distance(lx[a], lx[lowest]);
      picked[f] = run.ids[columns[lowest]];
    }
    return d;
  };
  std::vector<double> left = history(b, left_nodes);
  std::vector<double> right = history(b + 1, right_nodes);
  record.row.run = ctx.run;
  record.times = run.times;
  record.left_nodes = std::move(left_nodes);
  record.right_nodes = std::move(right_nodes);
  score(record, std::move(left), std::move(right), false);
}

}  // namespace sm
