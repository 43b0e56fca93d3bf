/*
 * Computes the studies that the plan's outputs need, then looks for one warning about the runs
 * they left out.
 */
#include "outputs/studies.h"

#include "study/study_runs.h"

namespace sm {

Studies make_studies(const std::vector<Evaluation>& evaluations, const OutputPlan& plan) {
  Studies s;
  // Both lists match the evaluations index for index; an entry stays empty where no study is made.
  s.calibration.resize(evaluations.size());
  s.design.resize(evaluations.size());
  const bool calibration = !plan.calibration.empty() || !plan.calibration_figure.empty();
  const bool design = !plan.design.empty() || !plan.design_figure.empty();
  const bool report = !plan.report.empty();
  for (std::size_t k = 0; k < evaluations.size(); ++k) {
    const Evaluation& e = evaluations[k];
    if (calibration || (report && has_observed_labels(e.rows))) s.calibration[k] = calibrate(e);
    if (design || (report && e.design)) s.design[k] = study_design(e);
  }
  // Stops at the first warning found. An evaluation without studies, or whose studies yield no
  // line, passes the search on to the next.
  for (std::size_t k = 0; k < evaluations.size() && s.warnings.empty(); ++k) {
    if (!s.calibration[k] && !s.design[k]) continue;
    const auto& left_out = s.calibration[k] ? s.calibration[k]->left_out : s.design[k]->left_out;
    const HealthExclusion e = evaluations[k].request.settings.health_exclusion;
    if (const auto line = left_out_line(left_out, e)) s.warnings.push_back(*line);
  }
  return s;
}

}  // namespace sm
