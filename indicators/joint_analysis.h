// Several indicators over the runs of one batch, each run read once: the
// run's nodal data (the nodes every indicator reads) is loaded, and every
// indicator computes on it. Comparing the four indicators then costs one
// reading of the batch, and one indicator alone takes the same road.
#pragma once

#include <atomic>
#include <functional>
#include <vector>

#include "figures/figure.h"
#include "inputs/analysis_settings.h"
#include "runs/run_location.h"

namespace sm {

class BaseIndicator;

// How the settings say the runs are found.
RunSource run_source(const AnalysisSettings& settings);

// The indicators share their settings (the runs, keyword files, labels);
// those of the first are used. Afterwards each holds its records, as its own
// run_analysis would leave them; returns each one's superplot. When *cancel
// turns true, the runs in flight finish and Cancelled is thrown.
std::vector<Figure> run_joint_analysis(const std::vector<BaseIndicator*>& indicators,
                                       const std::function<void(int done, int total)>& progress,
                                       const std::atomic<bool>* cancel);

}  // namespace sm
