/*
 * Walks the grid cell by cell, finds where the values minus the level change sign along a cell's
 * edges, and appends the joining segments to one Line. Segments come out in cell order and are not
 * chained, so a curve consists of many two-point pieces.
 */
#include "figures/contour.h"

#include <cmath>
#include <limits>

namespace sm {

Line contour(const std::vector<double>& values, int nx, int ny, double x0, double x1, double y0,
             double y1, double level) {
  Line line;
  line.parametric = true;
  // A side with fewer than two points has no cells, and one point would make the spacing below
  // divide by zero.
  if (nx < 2 || ny < 2 ||
      values.size() < static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny))
    return line;
  const double dx = (x1 - x0) / (nx - 1), dy = (y1 - y0) / (ny - 1);
  const auto v = [&](int i, int j) {
    return values[static_cast<std::size_t>(j) * static_cast<std::size_t>(nx) +
                  static_cast<std::size_t>(i)] -
           level;
  };
  const double gap = std::numeric_limits<double>::quiet_NaN();
  const auto segment = [&](double ax, double ay, double bx, double by) {
    line.x.insert(line.x.end(), {ax, bx, gap});
    line.y.insert(line.y.end(), {ay, by, gap});
  };
  for (int j = 0; j + 1 < ny; ++j) {
    for (int i = 0; i + 1 < nx; ++i) {
      // Corners counter-clockwise from the lower left, and where each edge crosses.
      const double c[4] = {v(i, j), v(i + 1, j), v(i + 1, j + 1), v(i, j + 1)};
      // A cell with a NaN or infinite corner draws nothing, which leaves a gap in the curve there.
      if (!(std::isfinite(c[0]) && std::isfinite(c[1]) && std::isfinite(c[2]) &&
            std::isfinite(c[3])))
        continue;
      const double px[4] = {x0 + i * dx, x0 + (i + 1) * dx, x0 + (i + 1) * dx, x0 + i * dx};
      const double py[4] = {y0 + j * dy, y0 + j * dy, y0 + (j + 1) * dy, y0 + (j + 1) * dy};
      double cx[4], cy[4];
      int count = 0;
      for (int e = 0; e < 4; ++e) {
        const int f = (e + 1) % 4;
        // Zero counts as not negative, so two ends that pass this test differ in value and the
        // division below is never by zero.
        if ((c[e] < 0) == (c[f] < 0)) continue;
        // The fraction of the edge at which the interpolated value is zero: ends -1 and 3 give -1
        // / -4 = 0.25.
        const double t = c[e] / (c[e] - c[f]);
        cx[count] = px[e] + t * (px[f] - px[e]);
        cy[count++] = py[e] + t * (py[f] - py[e]);
      }
      if (count == 2) {
        segment(cx[0], cy[0], cx[1], cy[1]);
      } else if (count == 4) {
        // A saddle: the cell's mean tells which corners the line keeps apart.
        const double centre = 0.25 * (c[0] + c[1] + c[2] + c[3]);
        if ((centre < 0) == (c[0] < 0)) {
          segment(cx[0], cy[0], cx[3], cy[3]);
          segment(cx[1], cy[1], cx[2], cy[2]);
        } else {
          segment(cx[0], cy[0], cx[1], cy[1]);
          segment(cx[2], cy[2], cx[3], cy[3]);
        }
      }
    }
  }
  return line;
}

}  // namespace sm
