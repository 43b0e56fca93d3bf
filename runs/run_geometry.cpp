/*
 * Gathers the belt and ASIS positions of one run for display and measures x distances between
 * them. load_run_geometry reads the run, resolves node IDs to columns, drops repeated belt nodes
 * and stores the points step by step, either as read or through global_to_local. belt_index and
 * distance then work on the stored points, so a distance refers to the frame chosen at loading.
 */
#include "runs/run_geometry.h"

#include <fmt/format.h>

#include "base/errors.h"
#include "runs/local_frame.h"
#include "runs/node_lookup.h"
#include "runs/simulation_data.h"
#include "runs/x_distance.h"

namespace sm {

std::size_t RunGeometry::belt_index(std::int64_t id) const {
  for (std::size_t k = 0; k < belt_ids.size(); ++k)
    if (belt_ids[k] == id) return k;
  return static_cast<std::size_t>(-1);
}

// Only the node is checked, with a LookupError; the step must be below times.size().
double RunGeometry::distance(Side side, std::size_t step, std::int64_t node) const {
  const std::size_t k = belt_index(node);
  if (k == static_cast<std::size_t>(-1))
    throw LookupError(fmt::format("node {} is not a lap-belt node of the run", node));
  const Point3& asis = side == Side::Left ? left_asis[step] : right_asis[step];
  return x_distance(asis.x, belt_at(step, k).x);
}

RunGeometry load_run_geometry(const std::string& folder, double max_time, const KeyFileNodes& nodes,
                              bool local) {
  // The same nodes the indicators ask for, so that the numbers read are theirs.
  std::vector<std::int64_t> wanted = {nodes.left_asis, nodes.right_asis, kOriginId, kYEndId,
                                      kZEndId};
  wanted.insert(wanted.end(), nodes.belt.begin(), nodes.belt.end());
  // The run view plots the energies: all of glstat's.
  const RunData run = load_simulation_data(folder, max_time, &wanted, nullptr, GlstatUse::Plot);
  const auto asis = get_ASIS_indices(run.ids, nodes.left_asis, nodes.right_asis);
  const std::vector<std::size_t> belt = get_belt_node_indices(run.ids, nodes.belt);
  RunGeometry g;
  g.glstat = run.glstat;
  g.times = run.times;
  g.local = local;
  std::vector<std::size_t> columns;  // each belt column once
  for (const std::size_t c : belt) {
    // belt_index searches the IDs gathered so far, so a repeated node keeps its first place, and
    // belt_ids and columns stay parallel.
    if (g.belt_index(run.ids[c]) != static_cast<std::size_t>(-1)) continue;
    g.belt_ids.push_back(run.ids[c]);
    columns.push_back(c);
  }
  const std::size_t b = columns.size();
  // place depends on the ASIS columns following the belt, left first: with b = 3, k = 0 to 2 are
  // belt nodes, 3 is left and 4 is right.
  columns.push_back(asis[0]);
  columns.push_back(asis[1]);
  const std::size_t n = columns.size();
  g.belt.resize(run.steps * b);
  g.left_asis.resize(run.steps);
  g.right_asis.resize(run.steps);
  const auto place = [&](std::size_t step, std::size_t k, const Point3& p) {
    if (k < b) {
      g.belt[step * b + k] = p;
    } else {
      (k == b ? g.left_asis : g.right_asis)[step] = p;
    }
  };
  if (local) {
    const LocalPoints points = global_to_local(run, get_local_CoSy(run.ids), columns);
    for (std::size_t t = 0; t < run.steps; ++t)
      for (std::size_t k = 0; k < n; ++k)
        place(t, k, {points.x[t * n + k], points.y[t * n + k], points.z[t * n + k]});
  } else {
    for (std::size_t t = 0; t < run.steps; ++t)
      for (std::size_t k = 0; k < n; ++k)
        place(t, k,
              {run.at(run.x, t, columns[k]), run.at(run.y, t, columns[k]),
               run.at(run.z, t, columns[k])});
  }
  return g;
}

}  // namespace sm
