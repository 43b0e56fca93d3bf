// The next runs and the predictions at given points as files: a CSV that
// goes straight to the solver's parameter study ("Simulation run", one
// column per parameter in the table's order, then "Left mu", "Left sigma",
// "Left U", "Right mu", "Right sigma", "Right U"; predictions add "Class"),
// and JSON.
#pragma once

#include <string>
#include <vector>

#include "study/next_runs.h"

namespace sm {

// The columns of a proposal or prediction, and its values after the run.
std::vector<std::string> next_run_columns(const std::vector<std::string>& parameters);
std::vector<double> next_run_values(const ProposedPoint& point);

// "yes" when either side's mu is below 0.
const char* predicted_class(const ProposedPoint& point);

std::string next_runs_csv(const NextRuns& next);
std::string predictions_csv(const std::vector<std::string>& parameters,
                            const std::vector<ProposedPoint>& points);

// {"points": [{"Simulation run", "left": {"mu", "sigma", "u"}, "right", "class"}]}
std::string predictions_json(const std::vector<ProposedPoint>& points);
// "indicator", "parameters", "studied_runs", "health_exclusion", "left_out",
// "bounds" (per parameter "min", "max", "step"),
// "candidates", "least_distance", "expected_misclassified_share", "least_u",
// "enough" (every candidate's U above 2), "warnings", "left" and "right"
// (the study's side objects, with the chosen model), and "runs" (each with
// "parameters" by name and "left", "right" as in the predictions).
std::string next_runs_json(const DesignStudy& study, const NextRuns& next);

}  // namespace sm
