/*
 * Proposes the next simulations of a design study and predicts both sides at given points.
 * suggest_next_runs checks the study and the bounds, draws and snaps candidates, asks both sides'
 * posteriors about them, then picks one candidate a round. The plain posteriors give the reported
 * numbers and the misclassified share, while a second pair that takes in each chosen point steers
 * the choice. Candidates, posteriors and distances share one index, so the candidate list must
 * stay as it is once the posteriors exist. The two functions for given points match runs and
 * points by position.
 */
#include "study/next_runs.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <set>

#include "base/errors.h"
#include "base/short_list.h"
#include "base/threads.h"
#include "base/utf8.h"
#include "stats/halton.h"

namespace sm {

namespace {

double snapped(double x, const ParameterBound& b) {
  if (!b.step) return x;
  // The small addend keeps a step that rounding would lose: 0.3 / 0.1 is 2.9999999999999996 in
  // doubles, and a bare floor would give 2 steps, not 3.
  const double steps = std::floor((b.max - b.min) / *b.step + 1e-9);
  // The clamp matters where the width is no multiple of the step. From 0 to 10 by 4 there are 2
  // steps; x = 10 rounds 2.5 up to 3, is held at 2 and becomes 8, not 12.
  const double k = std::clamp(std::round((x - b.min) / *b.step), 0.0, steps);
  return b.min + k * *b.step;
}

// In the box scaled to the unit cube.
double unit_distance2(const std::vector<double>& a, const std::vector<double>& b,
                      const std::vector<ParameterBound>& bounds) {
  double d2 = 0;
  for (std::size_t j = 0; j < a.size(); ++j) {
    // Divides by the width, so each range must be wider than 0; suggest_next_runs rejects others
    // before it gets here.
    const double t = (a[j] - b[j]) / (bounds[j].max - bounds[j].min);
    d2 += t * t;
  }
  return d2;
}

// `what` says what cannot be had: "No runs to propose", "No predictions".
void require_models(const DesignStudy& d, const char* what) {
  for (std::size_t j = 0; j < d.parameters.size(); ++j)
    if (!d.spread_problems[j].empty())
      throw ValueError(fmt::format("{}: {} over the parameter table.", what, d.spread_problems[j]));
  for (const bool left : {true, false}) {
    const DesignSide& s = left ? d.left : d.right;
    if (!s.surface)
      throw ValueError(fmt::format("{}: the {} side has no model ({}).", what,
                                   left ? "left" : "right", s.note.value_or("no surface")));
  }
}

SidePrediction side_at(const stats::PointPosterior& p, std::size_t i) {
  SidePrediction s;
  s.at = {p.mean(i), std::sqrt(p.variance(i))};
  s.u = sign_certainty(s.at);
  return s;
}

double misclassified(double u) { return 0.5 * std::erfc(u / std::numbers::sqrt2); }

}  // namespace

double sign_certainty(const stats::Prediction& p) {
  if (p.sigma > 0) return std::abs(p.mu) / p.sigma;
  return p.mu == 0 ? 0.0 : std::numeric_limits<double>::infinity();
}

std::vector<ParameterBound> table_bounds(const DesignStudy& d) {
  std::vector<ParameterBound> out;
  for (std::size_t j = 0; j < d.parameters.size(); ++j) {
    ParameterBound b;
    b.parameter = d.parameters[j];
    // The bounds start inside out so that the first row sets both. Without rows they stay at
    // infinity and minus infinity, which suggest_next_runs rejects as a range without finite
    // width.
    b.min = std::numeric_limits<double>::infinity();
    b.max = -b.min;
    for (const auto& row : d.values) {
      b.min = std::min(b.min, row[j]);
      b.max = std::max(b.max, row[j]);
    }
    out.push_back(std::move(b));
  }
  return out;
}

NextRuns suggest_next_runs(const DesignStudy& d, const std::vector<ParameterBound>& bounds,
                           int count, std::int64_t first_run, const std::atomic<bool>* cancel) {
  if (count < 1 || count > kMostNextRuns)
    throw ValueError(fmt::format("The count of runs to propose is {}; it must be from 1 to {}.",
                                 count, kMostNextRuns));
  require_models(d, "No runs to propose");
  if (bounds.size() != d.parameters.size())
    throw ValueError(fmt::format("No runs to propose: {} bounds for {} parameters.", bounds.size(),
                                 d.parameters.size()));
  // The candidates are drawn over each range and distances taken in its units.
  for (const ParameterBound& b : bounds)
    if (!(b.max > b.min) || !std::isfinite(b.max - b.min))
      throw ValueError(
          fmt::format("No runs to propose: the range of \"{}\" from {} to {} has no finite width.",
                      message_text(b.parameter), b.min, b.max));
  // Polled between the stages and once per proposal; a null pointer means that the work cannot be
  // cancelled.
  const auto cancelled = [cancel] {
    if (cancel && cancel->load()) throw Cancelled("Proposing the next runs was cancelled.");
  };
  const std::size_t p = d.parameters.size();
  NextRuns out;
  out.parameters = d.parameters;
  out.bounds = bounds;
  // Quasi-random candidates, snapped to the steps; a point twice is once.
  const std::vector<double> unit = stats::halton_points(kNextRunCandidates, p);
  std::vector<std::vector<double>> candidates;
  // Exact comparison is enough, since candidates snapped to the same step come from the same
  // arithmetic and are equal to the last bit.
  std::set<std::vector<double>> seen;
  for (std::size_t c = 0; c < kNextRunCandidates; ++c) {
    std::vector<double> x(p);
    for (std::size_t j = 0; j < p; ++j)
      x[j] = snapped(bounds[j].min + (bounds[j].max - bounds[j].min) * unit[c * p + j], bounds[j]);
    if (seen.insert(x).second) candidates.push_back(std::move(x));
  }
  out.candidates = candidates.size();
  cancelled();
  // The sides' posteriors, one on another thread.
  std::unique_ptr<stats::PointPosterior> left, right;
  {
    // The other thread writes `right` and this one `left`, both only reading the candidates. The
    // join must come before either is used, and it passes on an exception of the thread.
    ThreadGroup threads;
    threads.start_or_run([&] { right = side_posterior(d.right, candidates); });
    left = side_posterior(d.left, candidates);
    threads.join_and_rethrow();
  }
  cancelled();
  const std::size_t n = candidates.size();
  double share = 0;
  out.least_u = std::numeric_limits<double>::infinity();
  for (std::size_t c = 0; c < n; ++c) {
    // A candidate is as uncertain as its less certain side: U of 3 on the left and 0.5 on the
    // right counts as 0.5.
    const double u = std::min(side_at(*left, c).u, side_at(*right, c).u);
    share += misclassified(u);
    out.least_u = std::min(out.least_u, u);
  }
  out.expected_misclassified = n ? share / static_cast<double>(n) : 0.0;
  // Each candidate's squared distance to the nearest run made or chosen.
  const double least2 = kNextRunLeastDistance * kNextRunLeastDistance;
  std::vector<double> nearest(n, std::numeric_limits<double>::infinity());
  for (std::size_t c = 0; c < n; ++c)
    for (const auto& run : d.values)
      nearest[c] = std::min(nearest[c], unit_distance2(candidates[c], run, bounds));
  // These two decide the choice and change with each proposal. The mu, sigma and U written into a
  // proposal come from `left` and `right`, so they are those before the new runs.
  stats::FantasyPosterior left_now(*left), right_now(*right);
  for (int k = 0; k < count; ++k) {
    cancelled();
    // An index of n means that no candidate has been found yet.
    std::size_t best = n;
    double best_u = std::numeric_limits<double>::infinity();
    for (std::size_t c = 0; c < n; ++c) {
      // A chosen candidate has distance 0 to itself after the update below, so this also keeps it
      // from being chosen twice.
      if (nearest[c] < least2) continue;
      const double u =
          std::min(sign_certainty({left_now.mean(c), std::sqrt(left_now.variance(c))}),
                   sign_certainty({right_now.mean(c), std::sqrt(right_now.variance(c))}));
      // The first test admits a candidate whose U is infinite, which is not less than the starting
      // value. Among equals the earliest candidate stays.
      if (best == n || u < best_u) {
        best = c;
        best_u = u;
      }
    }
    if (best == n) {
      out.warnings.push_back(fmt::format(
          "only {} runs proposed: every other candidate lies within {} of the box (a share of "
          "each range) of a run made or proposed",
          k, kNextRunLeastDistance));
      break;
    }
    ProposedPoint point;
    point.run = first_run + k;
    point.x = candidates[best];
    point.left = side_at(*left, best);
    point.right = side_at(*right, best);
    out.runs.push_back(std::move(point));
    left_now.observe(best);
    right_now.observe(best);
    // Only the new point can have come nearer, so one pass over the candidates keeps the distances
    // right.
    for (std::size_t c = 0; c < n; ++c)
      nearest[c] = std::min(nearest[c], unit_distance2(candidates[c], candidates[best], bounds));
  }
  return out;
}

std::vector<ProposedPoint> predict_points(const DesignStudy& d,
                                          const std::vector<std::int64_t>& runs,
                                          const std::vector<std::vector<double>>& points) {
  require_models(d, "No predictions");
  const std::unique_ptr<stats::PointPosterior> left = side_posterior(d.left, points);
  const std::unique_ptr<stats::PointPosterior> right = side_posterior(d.right, points);
  std::vector<ProposedPoint> out;
  // `runs` must be at least as long as `points`, as it is read by the same index.
  for (std::size_t i = 0; i < points.size(); ++i)
    out.push_back({runs[i], points[i], side_at(*left, i), side_at(*right, i)});
  return out;
}

std::optional<std::string> extrapolation_warning(const DesignStudy& d,
                                                 const std::vector<std::int64_t>& runs,
                                                 const std::vector<std::vector<double>>& points) {
  const std::vector<ParameterBound> box = table_bounds(d);
  std::vector<std::int64_t> outside;
  for (std::size_t i = 0; i < points.size(); ++i)
    for (std::size_t j = 0; j < box.size(); ++j)
      if (!(points[i][j] >= box[j].min && points[i][j] <= box[j].max)) {
        outside.push_back(runs[i]);
        // One parameter outside is enough; going on would list the run once for each.
        break;
      }
  if (outside.empty()) return std::nullopt;
  return fmt::format("{} outside the range the table's runs span, where the models extrapolate: {}",
                     outside.size() == 1 ? std::string("1 point lies")
                                         : count_text(outside.size()) + " points lie",
                     short_list(outside));
}

}  // namespace sm
