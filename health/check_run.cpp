/*
 * Reads how the solver ended from the run's text files first, then loads the binout, and hands
 * both to assess_health; a binout that fails to load still yields a verdict.
 */
#include "health/check_run.h"

#include "base/errors.h"
#include "runs/solver_record.h"

namespace sm {

RunHealth check_run_health(const std::string& folder, std::optional<double> max_time,
                           const HealthLimits& limits) {
  const SolverTermination termination = read_solver_termination(folder);
  try {
    const SolverRecord r = load_solver_record(folder, max_time);
    return assess_health(r.glstat ? &*r.glstat : nullptr, termination, r.history_end, max_time,
                         limits);
  } catch (const Cancelled&) {
    // A cancel must reach the caller and not count as a failed run.
    throw;
  } catch (const std::exception& e) {
    // What the text files say still counts; the binout makes the run failed.
    RunHealth h = assess_health(nullptr, termination, std::nullopt, std::nullopt, limits);
    // Unknown's reason says that the binout holds no glstat, which a failed read does not show.
    if (h.verdict == Verdict::Unknown) h.reasons.clear();
    h.verdict = Verdict::Failed;
    h.reasons.push_back(std::string("its binout cannot be read: ") + e.what());
    return h;
  }
}

}  // namespace sm
