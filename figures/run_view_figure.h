// The run view as plain data: a run's distance histories with a cursor at
// the step shown, and the lap belt and both ASIS points at that step seen
// from the side (or from above) in the indicator's frame, the belt node each
// side's distance is taken to highlighted and the distance drawn. The
// window draws the two cells; Save draws the whole figure, facts included.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>

#include "figures/figure.h"
#include "results/run_record.h"
#include "runs/run_geometry.h"

namespace sm {

struct RunViewLook {
  std::size_t step = 0;   // the evaluated state shown
  bool top_view = false;  // x against y instead of x against z
  // The critical band's bounds (negative, positive) when it is on.
  std::optional<std::pair<double, double>> band;
};

// How far belt and pelvis reach from the pelvis's centre over all states,
// along x and along the view's second coordinate: the side view keeps this
// extent at every step, so that it does not jump while the slider moves.
struct SideReach {
  double x = 0, up = 0;
};
SideReach side_reach(const RunGeometry& geometry, bool top_view);

// The histories: both sides, their minima marked, the zero line, the band,
// and the cursor at the time of the step shown (none without geometry).
PlotCell run_histories_cell(const RunRecord& record, const RunViewLook& look,
                            std::optional<double> cursor_time);

// The energies over time (total, internal, kinetic, hourglass, sliding
// interface energy, external work, where glstat holds them), the energy
// ratio's range and its value at the cursor written in a corner, the cursor
// at the time of the step shown; a note when the run has no glstat.
PlotCell run_energies_cell(const GlstatRecord* glstat, std::optional<double> cursor_time);

// The side (or top) view at the step, centred on the pelvis with equal
// scales in a drawing area `aspect` times as wide as high.
PlotCell run_side_cell(const RunRecord& record, const RunGeometry& geometry,
                       const RunViewLook& look, const SideReach& reach, double aspect);

// The facts of a run as the window lists them: folder, keyword file, per
// side the observed label, prediction and class, each minimum with its time
// and belt node, and the warnings.
std::string run_facts(const RunRecord& record, const std::string& folder,
                      const std::string& keyword_file);

// The distance the side view draws for a side (0 left, 1 right) at a step:
// the indicators' own subtraction of the same numbers.
double drawn_distance(const RunRecord& record, const RunGeometry& geometry, Side side,
                      std::size_t step);

// The whole view, `width_in` x `height_in` inches: the facts beside the
// histories, the energies and the side view (`side_aspect` as in run_side_cell).
Figure run_view_figure(const RunRecord& record, const RunGeometry& geometry,
                       const RunViewLook& look, const SideReach& reach, double side_aspect,
                       const std::string& facts, double width_in, double height_in);

}  // namespace sm
