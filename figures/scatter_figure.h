// The figure of four scatter plots: per side, each run's minimal distance
// (top) and the indicator's result (bottom), coloured by the observed label.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "figures/figure.h"
#include "results/result_row.h"

namespace sm {

struct ScatterLook {
  std::string name;        // the indicator's, in the distance plots' titles
  std::string side_title;  // of the result plots, before " - left side"
  bool band = false;       // results as yes / critical / no
  std::optional<std::pair<double, double>> x_limits;  // of the distance plots
};

Figure four_scatter_plots(const std::vector<ResultRow>& rows, const ScatterLook& look);

}  // namespace sm
