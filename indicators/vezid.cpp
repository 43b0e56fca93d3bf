/*
 * Chooses one belt node per side at a single reference step and measures the x distance to it over
 * all steps. The local and the global variant differ only in how they read coordinates: each
 * arranges its columns as belt nodes, left ASIS, right ASIS and passes two accessors to the shared
 * tracking. The reference step comes from the run's pretensioning time, which the constructor
 * takes from a given map or from a workbook.
 */
#include "indicators/vezid.h"

#include <fmt/format.h>

#include <cmath>

#include "base/errors.h"
#include "indicators/indicator_table.h"
#include "indicators/nn3_local.h"
#include "runs/local_frame.h"
#include "runs/node_lookup.h"
#include "runs/x_distance.h"

namespace sm {

namespace {

// The node IDs of the first `count` columns.
std::vector<std::int64_t> ids_of(const RunData& run, const std::vector<std::size_t>& columns,
                                 std::size_t count) {
  // `count` leaves out the ASIS columns at the end, so that position k in the result matches belt
  // column k.
  std::vector<std::int64_t> ids(count);
  for (std::size_t k = 0; k < count; ++k) ids[k] = run.ids[columns[k]];
  return ids;
}

}  // namespace

// A workbook takes precedence: when its path is given, `map` is ignored. It is read during
// construction, so a bad file throws before any run is evaluated.
VezidBase::VezidBase(AnalysisSettings settings, std::optional<PretensioningMap> map,
                     const std::optional<std::string>& excel_file)
    : BaseIndicator(std::move(settings)),
      pretensioning_time(excel_file ? std::optional(read_excel_to_dict(*excel_file))
                                    : std::move(map)) {}

// Two cases stay apart here: a run without an entry throws, while an entry with a blank time
// returns an empty optional, which makes track use the last step.
std::optional<double> VezidBase::time_of(std::int64_t run) const {
  if (!pretensioning_time)
    throw LookupError(fmt::format("No pretensioning time was given for run {}.", run));
  const auto it = pretensioning_time->find(run);
  if (it == pretensioning_time->end())
    throw LookupError(fmt::format("No pretensioning time was given for run {}.", run));
  return it->second;
}

void VezidBase::track(RunRecord& record, const RunContext& ctx, const std::vector<double>& times,
                      std::size_t steps, const Coordinate& x, const Coordinate& y,
                      const std::vector<std::int64_t>& belt_ids, std::size_t left,
                      std::size_t right) const {
  const std::size_t b = belt_ids.size();
  // The step is the same for both sides. With times 0, 10, 20, 30 and a pretensioning time of 10,
  // both nodes are chosen from the positions at step 2.
  const std::size_t r = reference_step(times, time_of(ctx.run));
  require_candidates(b);
  std::vector<double> gaps(b);
  std::vector<std::size_t> order;
  std::vector<std::int64_t> left_nodes, right_nodes;
  const auto history = [&](std::size_t a, std::vector<std::int64_t>& picked) {
    // All choosing happens at step r. Each side chooses for itself, so both may end up tracking
    // the same belt node.
    const double ya = y(r, a);
    for (std::size_t k = 0; k < b; ++k) gaps[k] = std::fabs(y(r, k) - ya);
    lateral_candidates(gaps, order);
    std::size_t tracked = order[0];
    for (std::size_t c = 1; c < 2 * nm; ++c) {
      // The smallest signed x wins, not the smallest distance to the ASIS; on a tie the candidate
      // listed earlier stays.
      if (x(r, order[c]) < x(r, tracked)) tracked = order[c];
    }
    std::vector<double> d(steps);
    // Starts at step 0, so the steps before the reference step are measured too, against the node
    // chosen later.
    for (std::size_t k = 0; k < steps; ++k) d[k] = x_distance(x(k, a), x(k, tracked));
    // The ID is repeated for each step to give the record one entry per step, as the nearest-node
    // indicators do.
    picked.assign(steps, belt_ids[tracked]);  // one node followed over every step
    return d;
  };
  std::vector<double> l = history(left, left_nodes);
  std::vector<double> rt = history(right, right_nodes);
  record.row.run = ctx.run;
  record.times = times;
  record.left_nodes = std::move(left_nodes);
  record.right_nodes = std::move(right_nodes);
  score(record, std::move(l), std::move(rt), false);
}

VezidLocal::VezidLocal(AnalysisSettings settings, std::optional<PretensioningMap> map,
                       const std::optional<std::string>& excel_file)
    : VezidBase(std::move(settings), std::move(map), excel_file) {
  set_texts(indicator_info(IndicatorKind::VezidLocal).name);
}

void VezidLocal::compute_run(const RunContext& ctx, const RunData& run, RunDerived& derived,
                             RunRecord& record) const {
  const auto asis = get_ASIS_indices(run.ids, ctx.l_ASIS, ctx.r_ASIS);
  const auto frame = get_local_CoSy(run.ids);
  std::vector<std::size_t> columns = get_belt_node_indices(run.ids, *ctx.belt_node_ids);
  // Counted before the ASIS columns join, which then sit at positions b and b + 1, as the last two
  // arguments of track say.
  const std::size_t b = columns.size();
  columns.push_back(asis[0]);
  columns.push_back(asis[1]);
  const LocalPoints& local = derived.local_points(run, frame, columns);
  const std::size_t n = local.count;
  // The accessors refer to `local` without copying it, which holds because track calls them only
  // before it returns. A point is found at step times column count plus column.
  track(
      record, ctx, run.times, run.steps,
      [&local, n](std::size_t t, std::size_t k) { return local.x[t * n + k]; },
      [&local, n](std::size_t t, std::size_t k) { return local.y[t * n + k]; },
      ids_of(run, columns, b), b, b + 1);
}

VezidGlobal::VezidGlobal(AnalysisSettings settings, std::optional<PretensioningMap> map,
                         const std::optional<std::string>& excel_file)
    : VezidBase(std::move(settings), std::move(map), excel_file) {
  set_texts(indicator_info(IndicatorKind::VezidGlobal).name);
}

void VezidGlobal::compute_run(const RunContext& ctx, const RunData& run, RunDerived& /*derived*/,
                              RunRecord& record) const {
  const auto asis = get_ASIS_indices(run.ids, ctx.l_ASIS, ctx.r_ASIS);
  std::vector<std::size_t> columns = get_belt_node_indices(run.ids, *ctx.belt_node_ids);
  const std::size_t b = columns.size();
  columns.push_back(asis[0]);
  columns.push_back(asis[1]);
  // Here k goes through `columns` to reach the run's own column, so that k means the same to track
  // as in the local variant.
  track(
      record, ctx, run.times, run.steps,
      [&run, &columns](std::size_t t, std::size_t k) { return run.at(run.x, t, columns[k]); },
      [&run, &columns](std::size_t t, std::size_t k) { return run.at(run.y, t, columns[k]); },
      ids_of(run, columns, b), b, b + 1);
}

}  // namespace sm
