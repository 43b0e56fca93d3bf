// The superplot: a grid of cells, one per run, each with the run's two
// distance histories, the reference lines and the observed-label marks.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "figures/figure.h"
#include "results/run_record.h"

namespace sm {

inline constexpr double kSuperplotBigTitleFontsize = 10;
inline constexpr double kSuperplotSmallTitleFontsize = 8;
inline constexpr double kSuperplotAxisLabelFontsize = 7;
inline constexpr double kSuperplotTicklabelFontsize = 6;
inline constexpr double kSuperplotAnnotationFontsize = 40;
inline constexpr const char* kSuperplotXLabel = "Time";

struct SuperplotLook {
  std::string title;    // over the whole grid
  std::string y_label;  // of every cell
  // The critical band's bounds (negative, positive) when it is on: dashed
  // black lines in every cell.
  std::optional<std::pair<double, double>> band;
};

// The empty grid for `runs` runs (at least one cell): rows ceil(sqrt(runs)),
// then as many columns as needed; 5 x 3 inches per cell at 200 dpi.
Figure superplot_grid(int runs, const SuperplotLook& look);

// One run's cell: both histories (left dotted, right solid, in the given
// colours), the reference lines, the run number as title, a legend, and "*"
// (left) or "o" (right) where the run was observed to submarine.
void draw_run_cell(PlotCell& cell, const RunRecord& record, const SuperplotLook& look,
                   const Color& left_colour, const Color& right_colour);

}  // namespace sm
