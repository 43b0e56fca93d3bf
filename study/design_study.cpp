/*
 * Fits models of the minimal distance over the design parameters and ranks the parameters by
 * influence. study_design filters the runs, gathers values, spreads and responses into a
 * DesignStudy, and then has study_side fit the left and the right at the same time. study_side
 * picks between a linear surface, a quadratic one and kriging by q2; the prediction helpers
 * further down follow that choice. Values, rows and run numbers of a study are matched by index.
 */
#include "study/design_study.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <numeric>

#include "base/errors.h"
#include "base/threads.h"
#include "stats/standardisation.h"
#include "study/study_runs.h"

namespace sm {

namespace {

DesignSide study_side(const DesignStudy& d, std::vector<double> response) {
  DesignSide side;
  side.response = std::move(response);
  const std::size_t n = d.runs.size();
  const std::size_t p = d.parameters.size();
  // Ranks and fits need every run's distance; a damaged run's is said.
  for (std::size_t i = 0; i < n; ++i) {
    if (!std::isfinite(side.response[i])) {
      // One empty entry per parameter keeps the list indexable by parameter for the figure and the
      // JSON.
      side.spearman.assign(p, std::nullopt);
      side.note = fmt::format("run {} has no finite minimal distance: no study", d.runs[i]);
      return side;
    }
  }
  // Correlations are computed before the checks below, so a side that gets no surface still has
  // them.
  for (std::size_t j = 0; j < p; ++j) {
    std::vector<double> x(n);
    for (std::size_t i = 0; i < n; ++i) x[i] = d.values[i][j];
    side.spearman.push_back(stats::spearman(x, side.response));
  }
  const std::size_t linear = stats::surface_terms(stats::SurfaceKind::Linear, p);
  if (p == 0) {
    side.note = "the parameter table has no parameter of numbers: no surface";
    return side;
  }
  // With 4 coefficients, 6 runs are the least that pass; 5 end here with a note.
  if (n < linear + 2) {
    side.note = fmt::format(
        "{} runs are too few for a surface: the linear one of {} coefficients needs at least {}", n,
        linear, linear + 2);
    return side;
  }
  for (std::size_t j = 0; j < p; ++j) {
    if (!d.spread_problems[j].empty()) {
      side.note = d.spread_problems[j] + ": no surface";
      return side;
    }
  }
  stats::Fitted<stats::Surface> linear_fit =
      stats::fit_surface(d.values, side.response, d.parameters, stats::SurfaceKind::Linear);
  if (!linear_fit) {
    side.note = fmt::format("no surface: {}", linear_fit.why);
    return side;
  }
  stats::Surface chosen = std::move(*linear_fit.fit);
  side.q2_linear = chosen.q2;
  side.model = SideModel::Linear;
  // The quadratic needs twice as many runs as coefficients: with 10 coefficients it is tried from
  // 20 runs on.
  if (n >= 2 * stats::surface_terms(stats::SurfaceKind::Quadratic, p)) {
    // A quadratic the runs do not determine is not considered further.
    stats::Fitted<stats::Surface> quadratic =
        stats::fit_surface(d.values, side.response, d.parameters, stats::SurfaceKind::Quadratic);
    if (quadratic) {
      side.q2_quadratic = quadratic.fit->q2;
      // The comparison is strict, so a tie stays with the simpler surface. A linear fit without a
      // q2 loses to a quadratic that has one.
      if (quadratic.fit->q2 && (!chosen.q2 || *quadratic.fit->q2 > *chosen.q2)) {
        chosen = std::move(*quadratic.fit);
        side.model = SideModel::Quadratic;
      }
    }
  }
  // The kriging surrogate follows a curved edge a polynomial cannot; it is
  // chosen only when it predicts left-out runs better.
  stats::Fitted<stats::Kriging> kriging = stats::fit_kriging(d.values, side.response, d.parameters);
  if (kriging) {
    // The q2 is copied out before the fit is moved away in the next line.
    side.q2_kriging = kriging.fit->q2;
    side.kriging = std::move(*kriging.fit);
    // Here chosen is the better polynomial. With q2 of 0.70 linear, 0.82 quadratic and 0.80
    // kriging, the quadratic stays; at 0.85 kriging would win. The polynomial is kept as
    // side.surface either way, since the figure takes its ranges and the JSON its coefficients
    // from it.
    if (side.q2_kriging && (!chosen.q2 || *side.q2_kriging > *chosen.q2))
      side.model = SideModel::Kriging;
  }
  // Has to run before chosen is moved into side.surface below.
  side.sensitivity = side.model == SideModel::Kriging ? stats::total_sensitivities(*side.kriging)
                                                      : stats::total_sensitivities(chosen);
  side.surface = std::move(chosen);
  std::vector<std::size_t> order(p);
  std::iota(order.begin(), order.end(), 0);
  // A stable sort leaves equal sensitivities in the table's order: 0.2, 0.5, 0.2 ranks the second
  // parameter first, then the first, then the third.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return side.sensitivity[a] > side.sensitivity[b];
  });
  for (const std::size_t j : order) side.ranking.push_back(d.parameters[j]);
  return side;
}

}  // namespace

const char* to_text(SideModel model) {
  switch (model) {
    case SideModel::Linear:
      return stats::to_text(stats::SurfaceKind::Linear);
    case SideModel::Quadratic:
      return stats::to_text(stats::SurfaceKind::Quadratic);
    case SideModel::Kriging:
      return "kriging";
  }
  return stats::to_text(stats::SurfaceKind::Linear);
}

// Empty when there is no surface, and also when the chosen model has no q2 of its own.
std::optional<double> chosen_q2(const DesignSide& side) {
  if (!side.surface) return std::nullopt;
  return side.model == SideModel::Kriging ? side.q2_kriging : side.surface->q2;
}

// Needs a side with a surface: the fitted model is dereferenced without a check, here and in the
// two functions below.
stats::Prediction side_prediction(const DesignSide& side, const std::vector<double>& x) {
  return side.model == SideModel::Kriging ? side.kriging->predict(x) : side.surface->prediction(x);
}

std::unique_ptr<stats::PointPosterior> side_posterior(const DesignSide& side,
                                                      const std::vector<std::vector<double>>& x) {
  return side.model == SideModel::Kriging ? side.kriging->posterior(x) : side.surface->posterior(x);
}

std::vector<double> side_means(const DesignSide& side, const std::vector<std::vector<double>>& x) {
  if (side.model == SideModel::Kriging) return side.kriging->means_at(x);
  std::vector<double> out;
  out.reserve(x.size());
  for (const std::vector<double>& point : x) out.push_back(side.surface->predict(point));
  return out;
}

DesignStudy study_design(const Evaluation& e) {
  if (!e.design) throw ValueError("No parameter table was joined to the evaluation.");
  return study_design(e, *e.design);
}

DesignStudy study_design_table(const Evaluation& e, const std::string& path,
                               std::vector<std::string>& warnings) {
  // The run numbers are taken from all rows, before any exclusion, because study_design looks up
  // the joined values by the row's index in e.rows.
  std::vector<std::int64_t> runs;
  runs.reserve(e.rows.size());
  for (const ResultRow& r : e.rows) runs.push_back(r.run);
  return study_design(e, join_design(read_design_table(path), runs, warnings));
}

std::vector<std::size_t> overall_ranking(const DesignStudy& d) {
  std::vector<std::size_t> order(d.parameters.size());
  std::iota(order.begin(), order.end(), 0);
  const auto sum = [&d](std::size_t j) {
    double total = 0;
    // A side without a surface has no sensitivities and adds nothing. If neither side has one, the
    // sums are all 0 and the table's order stands.
    for (const DesignSide* s : {&d.left, &d.right})
      if (s->surface) total += s->sensitivity[j];
    return total;
  };
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return sum(a) > sum(b); });
  return order;
}

DesignStudy study_design(const Evaluation& e, const JoinedDesign& joined) {
  DesignStudy d;
  d.kind = e.request.kind;
  d.indicator_name = e.indicator_name;
  d.parameters = joined.parameters;
  d.not_fitted = joined.texts;
  d.last_run = joined.last_run;
  const AnalysisSettings& s = e.request.settings;
  d.exclusion = s.health_exclusion;
  const StudyRuns used = study_runs(e.rows, d.exclusion);
  d.left_out = used.left_out_runs;
  // Each index picks a row and its parameter values together, which keeps the two lists aligned
  // after runs were left out.
  for (const std::size_t i : used.kept) {
    d.rows.push_back(e.rows[i]);
    if (i < joined.values.size()) d.values.push_back(joined.values[i]);
  }
  if (s.has_critical_area && s.neg_threshold && s.pos_threshold)
    d.band = std::pair{*s.neg_threshold, *s.pos_threshold};
  for (const ResultRow& r : d.rows) d.runs.push_back(r.run);
  const std::size_t n = d.runs.size();
  const std::size_t p = d.parameters.size();
  d.means.assign(p, 0);
  d.sds.assign(p, 0);
  d.spread_problems.assign(p, "");
  std::vector<double> column(n);
  for (std::size_t j = 0; j < p; ++j) {
    for (std::size_t i = 0; i < n; ++i) column[i] = d.values[i][j];
    // Standardised over the kept runs alone, so an excluded run affects neither mean nor spread. A
    // text in spread_problems makes study_side stop before fitting.
    const stats::Standardisation c = stats::standardise(column);
    d.means[j] = c.mean;
    d.sds[j] = c.sd;
    d.spread_problems[j] = stats::spread_problem(c, d.parameters[j]);
  }
  std::vector<double> left, right;
  for (const ResultRow& r : d.rows) {
    left.push_back(r.left_min);
    right.push_back(r.right_min);
  }
  // The sides are fitted at once: each surrogate's likelihood search is the
  // study's longest step.
  DesignSide right_side;
  {
    // Both calls read the parts of d that were filled above and write to separate places: the
    // thread to right_side, this one to d.left. d.right is set after the join, once the thread's
    // result is complete.
    ThreadGroup threads;
    threads.start_or_run([&] { right_side = study_side(d, std::move(right)); });
    d.left = study_side(d, std::move(left));
    threads.join_and_rethrow();
  }
  d.right = std::move(right_side);
  return d;
}

}  // namespace sm
