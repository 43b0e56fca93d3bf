// The health of a run: whether its solver record lets its prediction count.
// From glstat up to the evaluated time and the solver's text files, a
// verdict with its reasons and the figures behind them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "inputs/health_limits.h"
#include "runs/glstat_record.h"
#include "runs/solver_termination.h"

namespace sm {

enum class Verdict { Ok, Suspect, Failed, Unknown };
inline constexpr Verdict kVerdicts[] = {Verdict::Ok, Verdict::Suspect, Verdict::Failed,
                                        Verdict::Unknown};

// "ok", "suspect", "failed", "unknown".
const char* to_text(Verdict v);
std::optional<Verdict> verdict_from(std::string_view text);

// A figure and the time it was found at (the binout's time unit).
struct TimedFigure {
  double value = 0;
  double time = 0;
};

// The figures a verdict rests on; none where the record does not give them.
struct HealthFigures {
  Termination termination = Termination::NoFile;
  std::string termination_file;
  std::size_t glstat_states = 0;      // evaluated; 0 without glstat
  std::optional<double> history_end;  // the last stored time of the run's history
  std::optional<double> max_time;     // as set
  // The largest |energy ratio - 1| over the evaluated states.
  std::optional<TimedFigure> energy_ratio_deviation;
  // Hourglass over internal energy at the last evaluated state.
  std::optional<TimedFigure> hourglass_share;
  // The smallest sliding interface energy over the largest total energy.
  std::optional<TimedFigure> sliding_share;
  // The largest mass increase by mass scaling, in percent.
  std::optional<TimedFigure> added_mass_percent;
  // The smallest time step over the first state's.
  std::optional<TimedFigure> time_step_share;
  // The first value the solver wrote as nan or infinity: "internal_energy at time 3".
  std::optional<std::string> not_finite;
};

struct RunHealth {
  Verdict verdict = Verdict::Unknown;
  std::vector<std::string> reasons;  // one sentence each, in the rules' order
  HealthFigures figures;
};

// The rules, in this order: error termination or a value the solver wrote
// as nan or infinity -> failed; a history that ends before the max time, the
// energy ratio off 1 by more than the limit at any evaluated state (states
// with neither total energy nor external work are not checked: the ratio is
// undefined there), hourglass energy above its share of the internal energy
// at the last evaluated state (not checked while that internal energy is at
// most 0.1 % of the largest total energy: a share of nearly nothing),
// sliding interface energy below minus its share of the largest total
// energy, added mass above its percentage, a time step below its share of
// the first state's -> suspect; no glstat and no solver text file (and no
// other reason) -> unknown; else ok. `glstat` is null when the binout holds
// none; `history_end` is the end of the run's nodal history (or glstat's);
// without `max_time` the history's length is not checked.
RunHealth assess_health(const GlstatRecord* glstat, const SolverTermination& termination,
                        std::optional<double> history_end, std::optional<double> max_time,
                        const HealthLimits& limits);

}  // namespace sm
