/*
 * Expresses node positions in a frame that moves with three reference nodes. get_local_CoSy finds
 * the columns of those nodes, and global_to_local takes them in the same order: origin, y end, z
 * end. The frame is built anew at every step, so the motion of the reference nodes is taken out of
 * the result. A missing reference node or a frame without a usable inverse ends in a ValueError.
 */
#include "runs/local_frame.h"

#include <fmt/format.h>

#include <cmath>

#include "base/errors.h"
#include "runs/node_lookup.h"

namespace sm {

std::array<std::size_t, 3> get_local_CoSy(const std::vector<std::int64_t>& ids) {
  const std::pair<std::int64_t, const char*> nodes[] = {
      {kOriginId, "Origin"}, {kYEndId, "Y end"}, {kZEndId, "Z end"}};
  std::array<std::size_t, 3> out{};
  for (std::size_t i = 0; i < 3; ++i) {
    out[i] = column_of(ids, nodes[i].first);
    if (out[i] == std::string::npos) {
      throw ValueError(fmt::format("{} node ID {} not found in node_ids of the binout files.",
                                   nodes[i].second, nodes[i].first));
    }
  }
  return out;
}

LocalPoints global_to_local(const RunData& run, const std::array<std::size_t, 3>& frame,
                            const std::vector<std::size_t>& columns) {
  LocalPoints out;
  out.count = columns.size();
  // The arrays start uninitialised, so the loops below must write all n values of each before they
  // are returned.
  const std::size_t n = run.steps * columns.size();
  out.x = std::make_unique_for_overwrite<double[]>(n);
  out.y = std::make_unique_for_overwrite<double[]>(n);
  out.z = std::make_unique_for_overwrite<double[]>(n);
  for (std::size_t t = 0; t < run.steps; ++t) {
    const double o[3] = {run.at(run.x, t, frame[0]), run.at(run.y, t, frame[0]),
                         run.at(run.z, t, frame[0])};
    double ey[3] = {run.at(run.x, t, frame[1]) - o[0], run.at(run.y, t, frame[1]) - o[1],
                    run.at(run.z, t, frame[1]) - o[2]};
    double ez[3] = {run.at(run.x, t, frame[2]) - o[0], run.at(run.y, t, frame[2]) - o[1],
                    run.at(run.z, t, frame[2]) - o[2]};
    const double ly = std::sqrt(ey[0] * ey[0] + ey[1] * ey[1] + ey[2] * ey[2]);
    const double lz = std::sqrt(ez[0] * ez[0] + ez[1] * ez[1] + ez[2] * ez[2]);
    // Tested before the division below, which would otherwise fill the axis with NaN. When both
    // axes have no length, the message names y.
    if (ly == 0 || lz == 0) {
      throw ValueError(
          fmt::format("The local frame has a zero-length {} axis at time {}: its end node "
                      "coincides with the origin node.",
                      ly == 0 ? "y" : "z", run.times[t]));
    }
    for (double& v : ey) v /= ly;
    for (double& v : ez) v /= lz;
    // y and z need not be perpendicular, and neither is corrected. x is perpendicular to both, but
    // its length is the sine of the angle between them: 0.5 at 30 degrees.
    const double ex[3] = {ey[1] * ez[2] - ey[2] * ez[1], ey[2] * ez[0] - ey[0] * ez[2],
                          ey[0] * ez[1] - ey[1] * ez[0]};
    // R has the columns x, y, z; its general inverse by cofactors.
    const double r[3][3] = {{ex[0], ey[0], ez[0]}, {ex[1], ey[1], ez[1]}, {ex[2], ey[2], ez[2]}};
    // Since x is y cross z, this determinant is the squared length of x: 1 for perpendicular axes,
    // 0.25 at 30 degrees. The limit of 1e-12 thus refuses axes within about a millionth of a
    // radian of parallel, pointing the same or opposite ways.
    const double det = r[0][0] * (r[1][1] * r[2][2] - r[1][2] * r[2][1]) -
                       r[0][1] * (r[1][0] * r[2][2] - r[1][2] * r[2][0]) +
                       r[0][2] * (r[1][0] * r[2][1] - r[1][1] * r[2][0]);
    if (std::fabs(det) < 1e-12) {
      throw ValueError(
          fmt::format("The local frame is degenerate at time {}: its y and z axes are parallel.",
                      run.times[t]));
    }
    // The transpose would do as the inverse only for perpendicular axes. With 30 degrees between y
    // and z, x has length 0.5, so a point 10 away from their plane gets the local x 20.
    double inv[3][3];
    inv[0][0] = (r[1][1] * r[2][2] - r[1][2] * r[2][1]) / det;
    inv[0][1] = (r[0][2] * r[2][1] - r[0][1] * r[2][2]) / det;
    inv[0][2] = (r[0][1] * r[1][2] - r[0][2] * r[1][1]) / det;
    inv[1][0] = (r[1][2] * r[2][0] - r[1][0] * r[2][2]) / det;
    inv[1][1] = (r[0][0] * r[2][2] - r[0][2] * r[2][0]) / det;
    inv[1][2] = (r[0][2] * r[1][0] - r[0][0] * r[1][2]) / det;
    inv[2][0] = (r[1][0] * r[2][1] - r[1][1] * r[2][0]) / det;
    inv[2][1] = (r[0][1] * r[2][0] - r[0][0] * r[2][1]) / det;
    inv[2][2] = (r[0][0] * r[1][1] - r[0][1] * r[1][0]) / det;
    for (std::size_t k = 0; k < columns.size(); ++k) {
      const std::size_t c = columns[k];
      const double p[3] = {run.at(run.x, t, c) - o[0], run.at(run.y, t, c) - o[1],
                           run.at(run.z, t, c) - o[2]};
      // Results are packed by the position k in the request, not by the node's column c: with 4
      // columns, step 2 and k = 1 give index 9.
      const std::size_t i = t * columns.size() + k;
      out.x[i] = inv[0][0] * p[0] + inv[0][1] * p[1] + inv[0][2] * p[2];
      out.y[i] = inv[1][0] * p[0] + inv[1][1] * p[1] + inv[1][2] * p[2];
      out.z[i] = inv[2][0] * p[0] + inv[2][1] * p[1] + inv[2][2] * p[2];
    }
  }
  return out;
}

}  // namespace sm
