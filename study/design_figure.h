// The parameters' study as a figure: per side a row, with the minimal
// distance against each parameter (the runs by predicted class, those
// observed to submarine ringed) and the risk map: the chosen surface's
// predicted minimal distance over the two highest-ranked parameters (the
// others at their medians), its zero line (the submarining boundary) and
// the critical band's lines, with the runs.
#pragma once

#include <cstdint>
#include <vector>

#include "figures/figure.h"
#include "study/design_study.h"

namespace sm {

Figure design_figure(const DesignStudy& study);
// Of several indicators: each one's rows below the one before, in one figure.
Figure design_figure(const std::vector<DesignStudy>& studies);

// A run proposed but not made: its number and its parameters (the table's order).
struct ProposedRun {
  std::int64_t run = 0;
  std::vector<double> x;
};

// The risk map of one side alone (the window shows it large), with the
// runs proposed beside those made.
PlotCell risk_map_cell(const DesignStudy& study, bool left,
                       const std::vector<ProposedRun>& proposed = {});

// The next runs' figure: both sides' risk maps with the runs made and the
// ones proposed; `share` (the expected misclassified share) in its title.
Figure next_runs_figure(const DesignStudy& study, const std::vector<ProposedRun>& proposed,
                        double share);

}  // namespace sm
