// The x distance of an ASIS point to a belt node, both in the same frame: the
// one subtraction every indicator makes and the run view draws, so that the
// view's number is the table's to the last digit.
#pragma once

namespace sm {

// Coordinates in the model's length unit; negative once the belt node lies
// ahead of the ASIS in x.
inline double x_distance(double asis_x, double belt_x) { return asis_x - belt_x; }

}  // namespace sm
