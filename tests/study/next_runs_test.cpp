// The next runs: the chosen model recomputed from its JSON alone, the batch
// spread inside the bounds and on their steps, the expected misclassified
// share by its definition, and the errors of inputs that carry no proposal.
#include "study/next_runs.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cmath>
#include <nlohmann/json.hpp>

#include "base/errors.h"
#include "stats/halton.h"
#include "stats/sampling.h"
#include "study/design_json.h"
#include "study/next_runs_output.h"
#include "tests/temp_dir.h"

namespace sm {
namespace {

using Json = nlohmann::json;

// A study of runs of two parameters whose distance's zero line is a curve
// (of no polynomial),
// and a third that does nothing: no files, the evaluation's rows as data.
DesignStudy curved_study(int runs, std::uint64_t seed, bool constant_third = false) {
  // The seed fixes the whole study, since a, b, c and the two noises are drawn in this order for
  // each run. A constant third parameter skips one draw per run, so from the second run on its
  // other values differ from those of the same seed with a varying one.
  stats::Sampler s(seed);
  Evaluation e;
  e.indicator_name = "Nearest Node Global";
  JoinedDesign joined;
  joined.parameters = {"ramp", "belt", "armrest"};
  for (int i = 0; i < runs; ++i) {
    const double a = 5 + 15 * s.uniform(), b = 40 + 35 * s.uniform(),
                 c = constant_third ? 200 : 150 + 100 * s.uniform();
    // Both parameters are centred and scaled to -0.5 to 0.5: a = 5 gives (5 - 12.5) / 15 = -0.5,
    // and b = 75 gives 0.5.
    const double u = (a - 12.5) / 15, v = (b - 57.5) / 35;
    const double d = 12 * v + 8 * std::sin(4 * u) - 16 * u * v;
    ResultRow r;
    r.run = i + 1;
    // The noise stays within 0.15 of the curve either way. The right side is the same curve raised
    // by 1, so its zero line lies elsewhere.
    r.left_min = d + 0.3 * (s.uniform() - 0.5);
    r.right_min = d + 1 + 0.3 * (s.uniform() - 0.5);
    e.rows.push_back(r);
    joined.values.push_back({a, b, c});
  }
  // The joined table is passed beside the evaluation, whose own design stays unset.
  return study_design(e, joined);
}

// The Matérn 5/2 covariance with one length scale per parameter. Both points must already be
// standardised, as the length scales are in those units; equal points give r = 0 and so the full
// signal variance.
double kernel(const std::vector<double>& a, const std::vector<double>& b, const Json& k,
              const std::vector<std::string>& names) {
  double r2 = 0;
  for (std::size_t j = 0; j < names.size(); ++j)
    r2 += std::pow((a[j] - b[j]) / k["length_scales"][names[j]].get<double>(), 2);
  const double r = std::sqrt(r2), s2 = k["signal_variance"].get<double>();
  return s2 * (1 + std::sqrt(5.0) * r + 5 * r2 / 3) * std::exp(-std::sqrt(5.0) * r);
}

// From the JSON and the runs alone: mu = m + k'K^-1(y - m1) and sigma^2 by
// the formula, with K factored by LU.
stats::Prediction from_json(const Json& side, const DesignStudy& d, const std::vector<double>& y,
                            const std::vector<double>& x) {
  const Json& k = side["kriging"];
  // Standardises a point with the means and deviations the JSON gives, in the order of the study's
  // parameters, which kernel() relies on to pair values with length scales.
  const auto z = [&](const std::vector<double>& v) {
    std::vector<double> out;
    for (std::size_t j = 0; j < d.parameters.size(); ++j)
      out.push_back((v[j] - side["means"][d.parameters[j]].get<double>()) /
                    side["sds"][d.parameters[j]].get<double>());
    return out;
  };
  const auto n = static_cast<Eigen::Index>(y.size());
  Eigen::MatrixXd kk(n, n);
  Eigen::VectorXd kx(n), yy(n);
  for (Eigen::Index i = 0; i < n; ++i) {
    // The noise variance goes on the diagonal by index, not by distance, so two runs at the same
    // point would still be separate noisy measurements. The vector kx gets none, even where x is
    // itself a run: the prediction is of the noise-free distance.
    for (Eigen::Index j = 0; j < n; ++j)
      kk(i, j) = kernel(z(d.values[static_cast<std::size_t>(i)]),
                        z(d.values[static_cast<std::size_t>(j)]), k, d.parameters) +
                 (i == j ? k["noise_variance"].get<double>() : 0.0);
    kx[i] = kernel(z(x), z(d.values[static_cast<std::size_t>(i)]), k, d.parameters);
    yy[i] = y[static_cast<std::size_t>(i)];
  }
  const auto lu = kk.fullPivLu();
  const double m = k["mean"].get<double>();
  const Eigen::VectorXd ones = Eigen::VectorXd::Ones(n);
  const Eigen::VectorXd kinv_k = lu.solve(kx), kinv_1 = lu.solve(ones);
  const double mu = m + kinv_k.dot(yy - m * ones);
  // What the weights of the runs leave to the estimated mean. Far from every run kx goes to 0, so
  // mu falls back to m and this term is 1, which adds the mean's own variance 1 / (1'K^-1 1) to
  // the signal variance.
  const double trend = 1 - ones.dot(kinv_k);
  const double var =
      k["signal_variance"].get<double>() - kx.dot(kinv_k) + trend * trend / ones.dot(kinv_1);
  return {mu, std::sqrt(var)};
}

TEST(NextRuns, ACurvedEdgeChoosesKrigingWhichItsJsonRecomputes) {
  const DesignStudy d = curved_study(40, 3);
  ASSERT_TRUE(d.left.kriging) << d.left.note.value_or("");
  EXPECT_EQ(d.left.model, SideModel::Kriging);
  EXPECT_GT(*d.left.q2_kriging, *d.left.surface->q2);
  const Json j = Json::parse(design_json(d));
  EXPECT_EQ(j["left"]["model"], "kriging");
  EXPECT_EQ(j["left"]["q2"].get<double>(), *d.left.q2_kriging);
  EXPECT_TRUE(j["left"]["kriging"]["log_marginal_likelihood"].is_number());
  std::vector<double> y;
  for (const ResultRow& r : d.rows) y.push_back(r.left_min);
  // Two points between the runs and one that is a run, where the kernel's distance to a row of the
  // matrix is exactly 0.
  for (const std::vector<double>& x :
       {std::vector<double>{7, 70, 160}, {15.5, 45, 240}, d.values[3]}) {
    const stats::Prediction want = from_json(j["left"], d, y, x);
    const stats::Prediction got = side_prediction(d.left, x);
    EXPECT_NEAR(got.mu, want.mu, 1e-9 * (1 + std::abs(want.mu)));
    // Sigma gets a looser tolerance than mu: it is the root of a difference, which loses digits
    // where the variance left over is small against the signal variance.
    EXPECT_NEAR(got.sigma, want.sigma, 1e-6 * (1 + want.sigma));
  }
  // The armrest does nothing: it ranks last.
  EXPECT_EQ(d.left.ranking.back(), "armrest");
}

TEST(NextRuns, ABatchSpreadsInsideTheBoundsAndOnTheirSteps) {
  const DesignStudy d = curved_study(30, 5);
  const std::vector<ParameterBound> bounds = {
      {"ramp", 6, 19, 0.5}, {"belt", 42, 74, std::nullopt}, {"armrest", 150, 250, 25}};
  const NextRuns next = suggest_next_runs(d, bounds, 15, 101);
  ASSERT_EQ(next.runs.size(), 15u);
  // The squared distance with each parameter divided by the width of its bounds, so that units
  // don't weigh: a ramp 6.5 apart over a width of 13 counts 0.5, squared 0.25. The limits below
  // are squared to match.
  const auto unit2 = [&](const std::vector<double>& a, const std::vector<double>& b) {
    double s = 0;
    for (std::size_t j = 0; j < 3; ++j)
      s += std::pow((a[j] - b[j]) / (bounds[j].max - bounds[j].min), 2);
    return s;
  };
  for (std::size_t k = 0; k < next.runs.size(); ++k) {
    const ProposedPoint& p = next.runs[k];
    EXPECT_EQ(p.run, 101 + static_cast<std::int64_t>(k));
    for (std::size_t j = 0; j < 3; ++j) {
      EXPECT_GE(p.x[j], bounds[j].min);
      EXPECT_LE(p.x[j], bounds[j].max);
      if (bounds[j].step) {
        // Steps count from the lower bound, not from zero: a ramp of 9.5 is (9.5 - 6) / 0.5 = 7
        // steps.
        const double steps = (p.x[j] - bounds[j].min) / *bounds[j].step;
        EXPECT_NEAR(steps, std::round(steps), 1e-9) << k << " " << j;
      }
    }
    // Comparing with the earlier proposals alone covers each pair once; the studied runs are held
    // to the same distance.
    for (std::size_t o = 0; o < k; ++o)
      EXPECT_GE(unit2(p.x, next.runs[o].x), kNextRunLeastDistance * kNextRunLeastDistance);
    for (const auto& run : d.values)
      EXPECT_GE(unit2(p.x, run), kNextRunLeastDistance * kNextRunLeastDistance);
    // What it says of a proposal is what predicting there says.
    const ProposedPoint at = predict_points(d, {p.run}, {p.x}).front();
    EXPECT_NEAR(at.left.at.mu, p.left.at.mu, 1e-9);
    EXPECT_NEAR(at.right.u, p.right.u, 1e-9 * (1 + p.right.u));
  }
  // The first is where the sign is least sure: no candidate far from the
  // runs has a smaller U, and the box's least U is at most its.
  EXPECT_LE(next.least_u, std::min(next.runs[0].left.u, next.runs[0].right.u));
  // The expected misclassified share by its definition, on the same candidates.
  const std::vector<double> unit = stats::halton_points(kNextRunCandidates, 3);
  // Rounding to steps can make points coincide. The set finds the repeats while the vector keeps
  // the first of each in the sequence's order.
  std::set<std::vector<double>> seen;
  std::vector<std::vector<double>> candidates;
  for (std::size_t c = 0; c < kNextRunCandidates; ++c) {
    std::vector<double> x(3);
    for (std::size_t j = 0; j < 3; ++j) {
      // The unit point is stretched to the bounds, then rounded to a step: 0.3 for the ramp gives
      // 6 + 13 * 0.3 = 9.9, which is 7.8 steps, so 8 steps and 10.
      x[j] = bounds[j].min + (bounds[j].max - bounds[j].min) * unit[c * 3 + j];
      if (bounds[j].step)
        x[j] =
            bounds[j].min + *bounds[j].step * std::round((x[j] - bounds[j].min) / *bounds[j].step);
    }
    if (seen.insert(x).second) candidates.push_back(x);
  }
  EXPECT_EQ(next.candidates, candidates.size());
  // Each candidate adds the normal tail probability beyond the smaller U of its two sides: 0.5 at
  // U = 0, about 0.025 at U = 1.96. The mean over the distinct candidates is the share. The run
  // numbers passed are zeros, as only the predictions are used.
  double share = 0;
  for (const ProposedPoint& p :
       predict_points(d, std::vector<std::int64_t>(candidates.size()), candidates))
    share += 0.5 * std::erfc(std::min(p.left.u, p.right.u) / std::sqrt(2.0));
  EXPECT_NEAR(next.expected_misclassified, share / static_cast<double>(candidates.size()), 1e-12);
  // Steps as wide as the ranges leave the box's 8 corners: fewer runs than
  // asked, said.
  const std::vector<ParameterBound> corners = {
      {"ramp", 6, 19, 13}, {"belt", 42, 74, 32}, {"armrest", 150, 250, 100}};
  const NextRuns few = suggest_next_runs(d, corners, 20, 31);
  EXPECT_EQ(few.candidates, 8u);
  EXPECT_LE(few.runs.size(), 8u);
  ASSERT_EQ(few.warnings.size(), 1u);
  // Searching backwards from position 0 can match only at the start, so this tests the warning's
  // prefix and leaves the rest of its wording free.
  EXPECT_EQ(few.warnings[0].rfind(fmt::format("only {} runs proposed", few.runs.size()), 0), 0u);
  // The CSV goes to a parameter study: the run, the parameters, then each side's numbers.
  const std::string csv = next_runs_csv(next);
  EXPECT_EQ(csv.substr(0, csv.find('\n')),
            "Simulation run,ramp,belt,armrest,Left mu,Left sigma,Left U,Right mu,Right sigma,"
            "Right U");
  const Json j = Json::parse(next_runs_json(d, next));
  EXPECT_EQ(j["runs"].size(), 15u);
  EXPECT_EQ(j["runs"][0]["Simulation run"], 101);
  EXPECT_EQ(j["studied_runs"].size(), 30u);
  // A bound without a step is written as null, not left out.
  EXPECT_EQ(j["bounds"]["belt"]["step"], nullptr);
  EXPECT_DOUBLE_EQ(j["expected_misclassified_share"].get<double>(), next.expected_misclassified);
}

TEST(NextRuns, InputsThatCarryNoProposalSayWhy) {
  const DesignStudy good = curved_study(30, 5);
  const DesignStudy few = curved_study(4, 5);
  const DesignStudy flat = curved_study(30, 5, true);
  const auto bounds = table_bounds(good);
  // Only a ValueError becomes text; another exception escapes and fails the test, and a call that
  // succeeds yields "no error", which matches none of the expected messages.
  const auto message = [](const auto& call) {
    try {
      call();
    } catch (const ValueError& e) {
      return std::string(e.what());
    }
    return std::string("no error");
  };
  EXPECT_EQ(message([&] { suggest_next_runs(good, bounds, 0, 31); }),
            "The count of runs to propose is 0; it must be from 1 to 1000.");
  EXPECT_EQ(message([&] { suggest_next_runs(few, table_bounds(few), 3, 5); }),
            "No runs to propose: the left side has no model (4 runs are too few for a surface: "
            "the linear one of 4 coefficients needs at least 6).");
  EXPECT_EQ(message([&] {
              predict_points(few, {1}, {{10, 50, 200}});
            }),
            "No predictions: the left side has no model (4 runs are too few for a surface: the "
            "linear one of 4 coefficients needs at least 6).");
  EXPECT_EQ(message([&] { suggest_next_runs(flat, table_bounds(flat), 3, 31); }),
            "No runs to propose: the parameter armrest does not vary over the parameter table.");
  // Each bound is finite, but their difference of 2e308 overflows a double.
  EXPECT_EQ(message([&] {
              suggest_next_runs(good, {{"ramp", -1e308, 1e308, std::nullopt}, bounds[1], bounds[2]},
                                3, 31);
            }),
            "No runs to propose: the range of \"ramp\" from -1e+308 to 1e+308 has no finite "
            "width.");
  // Points beyond the runs' ranges are predicted, and said.
  EXPECT_FALSE(extrapolation_warning(good, {7}, {good.values[0]}));
  // The first point is a studied run and isn't named. Run 8 has a ramp of 30, above the 20 the
  // runs can reach, and run 9 an armrest of 90, below their 150.
  EXPECT_EQ(extrapolation_warning(good, {7, 8, 9}, {good.values[0], {30, 50, 200}, {10, 50, 90}}),
            "2 points lie outside the range the table's runs span, where the models extrapolate: "
            "8, 9");
  // A bounds file: one that misses a parameter, or names another.
  test::TempDir dir;
  const std::string path = dir.file("bounds.csv");
  const struct {
    std::string text, error;
  } cases[] = {
      {"Parameter,Min,Max\nramp,5,20\nbelt,40,75\n",
       path + " has no bounds for the parameter \"armrest\"."},
      {"Parameter,Min,Max\nramp,5,20\nbelt,40,75\narmrest,1,2\nseat,1,2\n",
       path + ": \"seat\" is no parameter of the parameter table."},
      {"Parameter,Min,Max\nramp,20,5\n",
       path + ": the Min of \"ramp\" (20) is not below its Max (5)."},
      {"Parameter,Min,Max,Step\nramp,5,20,0\n",
       path + ": the Step of \"ramp\" (0) is not above 0 and within its range."},
      {"Parameter,Min,Max\nramp,5,x\n", path + ": the Max of \"ramp\" is no number (\"x\")."},
  };
  // Reading and matching to the parameters happen in one call, so an error of either step is
  // caught. The last three tables also lack parameters, yet the bad row is what must be reported:
  // rows are checked before completeness.
  for (const auto& c : cases) {
    test::write_file(path, c.text);
    EXPECT_EQ(message([&] { bounds_of(read_bounds_table(path), good.parameters, path); }), c.error)
        << c.text;
  }
}

}  // namespace
}  // namespace sm
