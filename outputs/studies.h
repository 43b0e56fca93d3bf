// The studies of an evaluation, each computed once and handed to every
// output that shows it (its JSON, its figure, the report).
#pragma once

#include <optional>
#include <vector>

#include "indicators/evaluation.h"
#include "outputs/output_plan.h"
#include "study/calibration.h"
#include "study/design_study.h"

namespace sm {

struct Studies {
  // Per evaluation: its calibration and its design study, where an output
  // of the plan shows them.
  std::vector<std::optional<IndicatorCalibration>> calibration;
  std::vector<std::optional<DesignStudy>> design;
  // The runs the studies left out by their health, one line (the same for
  // every indicator: the health is the run's).
  std::vector<std::string> warnings;
};

// The calibration of every evaluation when the plan asks for the
// calibration, and of one with observed labels for its report; the design
// study when the plan asks for it, or for a report of an evaluation with a
// parameter table.
Studies make_studies(const std::vector<Evaluation>& evaluations, const OutputPlan& plan);

}  // namespace sm
