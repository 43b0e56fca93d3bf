// Quasi-random points of the unit cube (the Halton sequence: per dimension
// the radical inverse of the point's index in the next prime base). They
// fill the cube more evenly than random draws, and are the same everywhere.
#pragma once

#include <cstddef>
#include <vector>

namespace sm::stats {

// `count` points of `dimensions` coordinates in [0, 1), row after row; the
// sequence's points 1 .. count (point 0 is the corner).
std::vector<double> halton_points(std::size_t count, std::size_t dimensions);

}  // namespace sm::stats
