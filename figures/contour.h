// The line where values over a regular grid cross a level (the zero line of
// a predicted distance): marching squares, the crossings placed by linear
// interpolation along the cells' edges. One line whose pieces are separated
// by a point of NaN, to be drawn as a parametric line.
#pragma once

#include <vector>

#include "figures/figure.h"

namespace sm {

// `values`: ny rows of nx, at x0 + (x1 - x0) i / (nx - 1) and likewise y.
Line contour(const std::vector<double>& values, int nx, int ny, double x0, double x1, double y0,
             double y1, double level);

}  // namespace sm
