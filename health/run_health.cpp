/*
 * Judges a run from its glstat record, the way the solver ended and how far the history reaches.
 * assess_health gathers reasons in two lists, failed and suspect, and the verdict follows from
 * which of them is filled, failed first. The energy rules run only on a record whose values are
 * all finite; each stores its figure whether or not the limit is passed, and adds a suspect reason
 * only when it is. A figure stays empty where its variables are absent or its divisor is of no
 * use.
 */
#include "health/run_health.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "base/time_text.h"

namespace sm {

namespace {

// An internal energy at most this share of the largest total energy is
// nearly nothing: a share of it says nothing of the hourglass modes.
constexpr double kNegligibleInternal = 1e-3;

// Takes a fraction, not a percentage: 0.1234 becomes "12.3 %".
std::string percent(double share) { return fmt::format("{:.3g} %", 100 * share); }

// The first value of the record the solver wrote as nan or infinity.
std::optional<std::string> first_not_finite(const GlstatRecord& g) {
  // States are the outer loop, so the earliest bad time is reported, whichever variable it is in.
  // An empty vector is a variable the record lacks; any other must be as long as the times.
  for (std::size_t s = 0; s < g.time.size(); ++s) {
    for (std::size_t k = 0; k < kGlstatVariables; ++k) {
      const std::vector<double>& v = g.values[k];
      if (!v.empty() && !std::isfinite(v[s])) {
        return fmt::format("{} at time {}", glstat_name(static_cast<GlstatVariable>(k)),
                           time_text(g.time[s]));
      }
    }
  }
  return std::nullopt;
}

// The vector must not be empty, since the iterator is dereferenced unchecked.
double largest(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

void energy_rules(const GlstatRecord& g, const HealthLimits& limits, HealthFigures& f,
                  std::vector<std::string>& reasons) {
  const std::size_t n = g.time.size();
  // Without states there is no first, last or largest value to take below.
  if (n == 0) return;
  using V = GlstatVariable;
  const bool has_total = g.has(V::Total);
  const double max_total = has_total ? largest(g[V::Total]) : 0;

  if (g.has(V::EnergyRatio)) {
    const bool can_skip = g.has(V::Total) && g.has(V::ExternalWork);
    // n stands for no state judged yet. It is tested before the stored figure is read, because
    // that optional is still empty then.
    std::size_t worst = n;
    for (std::size_t s = 0; s < n; ++s) {
      // A state with neither total energy nor external work has no meaningful ratio, so it is left
      // out when both variables are there to tell.
      if (can_skip && g[V::Total][s] == 0 && g[V::ExternalWork][s] == 0) continue;
      const double d = std::abs(g[V::EnergyRatio][s] - 1);
      if (worst == n || d > f.energy_ratio_deviation->value) {
        f.energy_ratio_deviation = TimedFigure{d, g.time[s]};
        worst = s;
      }
    }
    // The figure keeps the distance from 1 and the reason prints the ratio itself: a ratio of 0.85
    // is stored as 0.15 and, with a limit of 0.1, reported as 0.85. Of equal distances the
    // earliest state is kept.
    if (worst < n && f.energy_ratio_deviation->value > limits.energy_ratio) {
      reasons.push_back(
          fmt::format("the energy ratio is {:.4g} at time {}: off 1 by more than {:.4g}",
                      g[V::EnergyRatio][worst], time_text(g.time[worst]), limits.energy_ratio));
    }
  }

  if (g.has(V::Hourglass) && g.has(V::Internal) && has_total) {
    const double internal = g[V::Internal][n - 1];
    // Only the last state is judged. With a largest total of 1000, an internal energy of 1 gives
    // no figure, while 50 with an hourglass energy of 6 gives 0.12. The test against zero still
    // guards the division when the largest total is zero or negative.
    if (internal > kNegligibleInternal * max_total && internal > 0) {
      const double share = g[V::Hourglass][n - 1] / internal;
      f.hourglass_share = TimedFigure{share, g.time[n - 1]};
      if (share > limits.hourglass_share) {
        reasons.push_back(fmt::format(
            "the hourglass energy is {} of the internal energy at time {}: more than {}",
            percent(share), time_text(g.time[n - 1]), percent(limits.hourglass_share)));
      }
    }
  }

  if (g.has(V::Sliding) && has_total && max_total > 0) {
    const auto lowest = std::min_element(g[V::Sliding].begin(), g[V::Sliding].end());
    const std::size_t s = static_cast<std::size_t>(lowest - g[V::Sliding].begin());
    f.sliding_share = TimedFigure{*lowest / max_total, g.time[s]};
    // The limit is a positive share and the energy counts against the run when negative: a lowest
    // value of -20 against a largest total of 400 is -0.05, which is below a limit of 0.02
    // negated.
    if (f.sliding_share->value < -limits.sliding_share) {
      reasons.push_back(fmt::format(
          "the sliding interface energy falls to {} of the largest total energy at time {}: "
          "below -{}",
          percent(f.sliding_share->value), time_text(g.time[s]), percent(limits.sliding_share)));
    }
  }

  if (g.has(V::PercentIncrease)) {
    const auto most = std::max_element(g[V::PercentIncrease].begin(), g[V::PercentIncrease].end());
    const std::size_t s = static_cast<std::size_t>(most - g[V::PercentIncrease].begin());
    // Already a percentage, as is its limit, so neither goes through percent().
    f.added_mass_percent = TimedFigure{*most, g.time[s]};
    if (*most > limits.added_mass_percent) {
      reasons.push_back(
          fmt::format("mass scaling adds {:.3g} % of the mass at time {}: more than {:.3g} %",
                      *most, time_text(g.time[s]), limits.added_mass_percent));
    }
  }

  // The first state's step is the divisor, so it must be positive. A first step of 1e-6 that falls
  // to 4e-7 gives a share of 0.4.
  if (g.has(V::TimeStep) && g[V::TimeStep][0] > 0) {
    const auto least = std::min_element(g[V::TimeStep].begin(), g[V::TimeStep].end());
    const std::size_t s = static_cast<std::size_t>(least - g[V::TimeStep].begin());
    f.time_step_share = TimedFigure{*least / g[V::TimeStep][0], g.time[s]};
    if (f.time_step_share->value < limits.time_step_share) {
      reasons.push_back(
          fmt::format("the time step falls to {} of the first state's at time {}: below {}",
                      percent(f.time_step_share->value), time_text(g.time[s]),
                      percent(limits.time_step_share)));
    }
  }
}

}  // namespace

const char* to_text(Verdict v) {
  switch (v) {
    case Verdict::Ok:
      return "ok";
    case Verdict::Suspect:
      return "suspect";
    case Verdict::Failed:
      return "failed";
    case Verdict::Unknown:
      return "unknown";
  }
  return "";
}

// Goes back through to_text, so the spelling must match exactly, case included; other text gives
// nullopt.
std::optional<Verdict> verdict_from(std::string_view text) {
  for (const Verdict v : kVerdicts) {
    if (text == to_text(v)) return v;
  }
  return std::nullopt;
}

RunHealth assess_health(const GlstatRecord* glstat, const SolverTermination& termination,
                        std::optional<double> history_end, std::optional<double> max_time,
                        const HealthLimits& limits) {
  RunHealth h;
  HealthFigures& f = h.figures;
  f.termination = termination.how;
  f.termination_file = termination.file;
  f.history_end = history_end;
  f.max_time = max_time;
  std::vector<std::string> failed, suspect;
  if (termination.how == Termination::Error)
    failed.push_back(fmt::format("the solver says error termination ({})", termination.file));
  if (glstat != nullptr) {
    f.glstat_states = glstat->time.size();
    f.not_finite = first_not_finite(*glstat);
    if (f.not_finite)
      failed.push_back("the solver wrote a value that is no number: " + *f.not_finite);
  }
  // Judged only when both times are known; a history that ends exactly at the max time passes.
  if (history_end && max_time && *history_end < *max_time) {
    suspect.push_back(fmt::format("the history ends at time {}, before the max time {}",
                                  time_text(*history_end), time_text(*max_time)));
  }
  // A nan would make the comparisons and the largest and smallest values meaningless, so such a
  // record gets no energy figures.
  if (glstat != nullptr && !f.not_finite) energy_rules(*glstat, limits, f, suspect);
  if (!failed.empty()) {
    h.verdict = Verdict::Failed;
  } else if (!suspect.empty()) {
    h.verdict = Verdict::Suspect;
  } else if (glstat == nullptr && termination.how == Termination::NoFile) {
    // Reached only when neither source exists and nothing else was found; one of them alone,
    // without a complaint, is enough for ok.
    h.verdict = Verdict::Unknown;
    h.reasons.push_back("the binout holds no glstat and the run folder no solver text file");
  } else {
    h.verdict = Verdict::Ok;
  }
  // A failed run lists its suspect reasons too, after those that made it fail.
  h.reasons.insert(h.reasons.end(), failed.begin(), failed.end());
  h.reasons.insert(h.reasons.end(), suspect.begin(), suspect.end());
  return h;
}

}  // namespace sm
