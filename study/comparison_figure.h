// A comparison as a figure: per side, each run's minimal distance in the
// variant against the baseline's, with the diagonal (no change) and the
// zero lines (the sign the prediction follows); runs whose prediction
// flipped are marked by the way they flipped.
#pragma once

#include "figures/figure.h"
#include "study/comparison.h"

namespace sm {

Figure comparison_figure(const Comparison& comparison);

}  // namespace sm
