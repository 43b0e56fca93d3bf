// Rank correlation, response surfaces and their sensitivities, against
// computing them another way: ranks counted pair by pair, the normal
// equations, Q^2 by refitting without each run, Sobol' indices by sampling.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cmath>
#include <random>

#include "base/errors.h"
#include "stats/rank_correlation.h"
#include "stats/response_surface.h"
#include "stats/sampling.h"

namespace sm::stats {
namespace {

// Ranks by counting: 1 + the values below + half the other equal ones.
std::vector<double> counted_ranks(const std::vector<double>& v) {
  // For {3, 1, 1} each 1 gets 1 + 0 + 1/2 = 1.5 and the 3 gets 1 + 2 = 3. Halves are exact in
  // binary, so the test may compare ranks with EXPECT_EQ.
  std::vector<double> r(v.size());
  for (std::size_t i = 0; i < v.size(); ++i) {
    double below = 0, equal = 0;
    for (std::size_t j = 0; j < v.size(); ++j) {
      if (v[j] < v[i]) below += 1;
      if (j != i && v[j] == v[i]) equal += 1;
    }
    r[i] = 1 + below + equal / 2;
  }
  return r;
}

// The sums are not divided by a count, since it would cancel in the quotient. Both samples must
// vary, or the result is 0 / 0.
double pearson(const std::vector<double>& a, const std::vector<double>& b) {
  double ma = 0, mb = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    ma += a[i];
    mb += b[i];
  }
  ma /= static_cast<double>(a.size());
  mb /= static_cast<double>(b.size());
  double sab = 0, saa = 0, sbb = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    sab += (a[i] - ma) * (b[i] - mb);
    saa += (a[i] - ma) * (a[i] - ma);
    sbb += (b[i] - mb) * (b[i] - mb);
  }
  return sab / std::sqrt(saa * sbb);
}

TEST(RankCorrelation, SpearmanWithTiesAndFishersInterval) {
  const std::vector<double> x = {3, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5};
  const std::vector<double> y = {2, 7, 1, 8, 2, 8, 1, 8, 2, 8, 4};
  EXPECT_EQ(average_ranks(x), counted_ranks(x));
  const auto r = spearman(x, y);
  ASSERT_TRUE(r);
  // Spearman's rho is Pearson's correlation of the average ranks. This holds with ties, where the
  // shortcut through squared rank differences does not.
  const double rho = pearson(counted_ranks(x), counted_ranks(y));
  EXPECT_NEAR(r->rho, rho, 1e-14);
  ASSERT_TRUE(r->interval);
  // On the atanh scale the standard error is 1 / sqrt(n - 3), here 1 / sqrt(8) = 0.354 for 11
  // pairs. With three pairs the divisor is zero, hence no interval below, though rho itself is
  // still given.
  const double se = 1 / std::sqrt(11.0 - 3);
  EXPECT_NEAR(r->interval->low, std::tanh(std::atanh(rho) - 1.959964 * se), 1e-14);
  EXPECT_NEAR(r->interval->high, std::tanh(std::atanh(rho) + 1.959964 * se), 1e-14);
  // A sample that does not vary has no ranks to correlate; three pairs no interval.
  EXPECT_FALSE(spearman({1, 1, 1, 1}, {1, 2, 3, 4}));
  EXPECT_FALSE(spearman({1, 2, 3}, {3, 2, 1})->interval);
  EXPECT_EQ(spearman({1, 2, 3}, {3, 2, 1})->rho, -1.0);
}

// Runs of three parameters and a response with curvature and an interaction.
struct Design {
  std::vector<std::vector<double>> x;
  std::vector<double> y;
};
Design design(int n, std::uint64_t seed) {
  Sampler s(seed);
  Design d;
  for (int i = 0; i < n; ++i) {
    // The initialisers of one declaration run from left to right, so a seed gives the same a, b
    // and c each time.
    const double a = 10 + 5 * s.uniform(), b = -2 + 4 * s.uniform(), c = 100 * s.uniform();
    d.x.push_back({a, b, c});
    // The last draw is noise. The rest is exactly quadratic, so without it the quadratic fit would
    // leave no residual and its standard error would be mere rounding.
    d.y.push_back(3 + 0.8 * a - 2 * b + 0.3 * b * b + 0.05 * a * b + 0.001 * c + s.uniform());
  }
  return d;
}

// The design matrix of the standardised terms, built here.
Eigen::MatrixXd terms(const Design& d, const Surface& s, bool quadratic) {
  const std::size_t n = d.y.size();
  // 1 + 3 linear + 3 squares + 3 products make 10 columns. Their order must be that of the
  // surface's terms, as coefficients are compared by position.
  Eigen::MatrixXd m(n, quadratic ? 10 : 4);
  for (std::size_t i = 0; i < n; ++i) {
    double z[3];
    for (int j = 0; j < 3; ++j)
      z[j] = (d.x[i][static_cast<std::size_t>(j)] - s.means[j]) / s.sds[j];
    const auto r = static_cast<Eigen::Index>(i);
    m(r, 0) = 1;
    for (int j = 0; j < 3; ++j) m(r, 1 + j) = z[j];
    if (quadratic) {
      for (int j = 0; j < 3; ++j) m(r, 4 + j) = z[j] * z[j];
      m(r, 7) = z[0] * z[1];
      m(r, 8) = z[0] * z[2];
      m(r, 9) = z[1] * z[2];
    }
  }
  return m;
}

TEST(ResponseSurface, CoefficientsAndFitAgainstNormalEquationsAndRefitting) {
  const Design d = design(40, 3);
  for (const SurfaceKind kind : {SurfaceKind::Linear, SurfaceKind::Quadratic}) {
    const bool quadratic = kind == SurfaceKind::Quadratic;
    const Surface s = *fit_surface(d.x, d.y, {"a", "b", "c"}, kind).fit;
    EXPECT_EQ(s.terms.front(), "1");
    if (quadratic) {
      EXPECT_EQ(s.terms, (std::vector<std::string>{"1", "a", "b", "c", "a^2", "b^2", "c^2", "a*b",
                                                   "a*c", "b*c"}));
    }
    // Mean and sample standard deviation.
    double m = 0, ss = 0;
    for (const auto& r : d.x) m += r[0];
    m /= 40;
    for (const auto& r : d.x) ss += (r[0] - m) * (r[0] - m);
    // Checked on their own because the matrix below is built from the surface's means and
    // deviations, and would carry an error in them along.
    EXPECT_NEAR(s.means[0], m, 1e-12);
    EXPECT_NEAR(s.sds[0], std::sqrt(ss / 39), 1e-12);
    // The normal equations, solved by Cholesky.
    const Eigen::MatrixXd x = terms(d, s, quadratic);
    const Eigen::VectorXd y = Eigen::Map<const Eigen::VectorXd>(d.y.data(), 40);
    // The normal equations square the condition number, which is why the coefficients get a wider
    // tolerance than the means.
    const Eigen::VectorXd beta = (x.transpose() * x).ldlt().solve(x.transpose() * y);
    for (Eigen::Index k = 0; k < beta.size(); ++k)
      EXPECT_NEAR(s.coefficients[static_cast<std::size_t>(k)], beta[k], 1e-8) << k;
    const double sst = (y.array() - y.mean()).square().sum();
    const double sse = (y - x * beta).squaredNorm();
    EXPECT_NEAR(s.r2, 1 - sse / sst, 1e-10);
    const double k = static_cast<double>(beta.size());
    // The residual has 40 - 4 = 36 degrees of freedom for the linear surface and 40 - 10 = 30 for
    // the quadratic one.
    EXPECT_NEAR(*s.r2_adjusted, 1 - (sse / (40 - k)) / (sst / 39), 1e-10);
    // Q^2 by leaving each run out and predicting it from the others.
    double press = 0;
    // The rows keep the standardisation from all 40 runs. Shifting and scaling the parameters
    // spans the same surfaces, so the predictions are those of a full refit.
    for (Eigen::Index out = 0; out < 40; ++out) {
      Eigen::MatrixXd xo(39, x.cols());
      Eigen::VectorXd yo(39);
      // i walks over all runs and r over the kept rows. r moves on only in the second assignment,
      // so both use the same row: with run 2 left out, run 3 goes to row 2.
      for (Eigen::Index i = 0, r = 0; i < 40; ++i) {
        if (i == out) continue;
        xo.row(r) = x.row(i);
        yo[r++] = y[i];
      }
      const Eigen::VectorXd bo = (xo.transpose() * xo).ldlt().solve(xo.transpose() * yo);
      const double e = y[out] - x.row(out).dot(bo);
      press += e * e;
    }
    // The total is the one of all 40 runs, not taken anew for each run left out.
    EXPECT_NEAR(*s.q2, 1 - press / sst, 1e-9);
    // predict() is the fitted value; its standard error sqrt(s^2 f'(F'F)^-1 f).
    EXPECT_NEAR(s.predict(d.x[7]), x.row(7).dot(beta), 1e-9);
    const Eigen::VectorXd f = x.row(7).transpose();
    // This is the error of the fitted mean; the scatter of a single new run is not added.
    const double se = std::sqrt(sse / (40 - k) * f.dot((x.transpose() * x).ldlt().solve(f)));
    EXPECT_NEAR(s.prediction(d.x[7]).sigma, se, 1e-9 * se);
    EXPECT_NEAR(s.prediction(d.x[7]).mu, x.row(7).dot(beta), 1e-9);
  }
}

TEST(ResponseSurface, TotalSensitivitiesAgainstSampling) {
  const Design d = design(60, 11);
  for (const SurfaceKind kind : {SurfaceKind::Linear, SurfaceKind::Quadratic}) {
    const Surface s = *fit_surface(d.x, d.y, {"a", "b", "c"}, kind).fit;
    const std::vector<double> exact = total_sensitivities(s);
    // Jansen's estimator: E[(f(A) - f(A with column i from B))^2] / 2 / Var(f).
    Sampler r(5);
    const int n = 200000;
    const auto draw = [&] {
      std::vector<double> v(3);
      // The parameters are drawn independently and evenly between the surface's bounds, the
      // distribution the exact indices are compared under.
      for (std::size_t j = 0; j < 3; ++j) v[j] = s.low[j] + (s.high[j] - s.low[j]) * r.uniform();
      return v;
    };
    double mean = 0, square = 0;
    std::vector<double> jansen(3, 0.0);
    for (int k = 0; k < n; ++k) {
      const std::vector<double> a = draw(), b = draw();
      const double fa = s.predict(a);
      mean += fa;
      square += fa * fa;
      for (std::size_t i = 0; i < 3; ++i) {
        std::vector<double> ab = a;
        // Only parameter i changes between the two points, so the difference holds its own effect
        // and its interactions: the total index.
        ab[i] = b[i];
        const double diff = fa - s.predict(ab);
        jansen[i] += diff * diff;
      }
    }
    mean /= n;
    const double variance = square / n - mean * mean;
    for (std::size_t i = 0; i < 3; ++i)
      EXPECT_NEAR(exact[i], jansen[i] / n / 2 / variance, 0.01) << i;
    // b drives the response most, c least.
    EXPECT_GT(exact[1], exact[0]);
    EXPECT_GT(exact[0], exact[2]);
  }
}

TEST(ResponseSurface, NoFitWhereTheRunsCarryNone) {
  const Design d = design(12, 1);
  std::vector<std::vector<double>> flat = d.x;
  // A constant column has a standard deviation of zero and cannot be standardised.
  for (auto& r : flat) r[1] = 2;
  std::vector<std::vector<double>> twice = d.x;
  for (auto& r : twice) r[2] = 2 * r[0] + 1;  // c follows a
  const Design ten = design(10, 2);           // ten coefficients need eleven runs
  const struct {
    Fitted<Surface> fitted;
    std::string why;
  } cases[] = {
      {fit_surface(flat, d.y, {"a", "b", "c"}, SurfaceKind::Linear),
       "the parameter b does not vary"},
      {fit_surface(ten.x, ten.y, {"a", "b", "c"}, SurfaceKind::Quadratic),
       "10 runs cannot fit a surface of 10 coefficients"},
      {fit_surface(twice, d.y, {"a", "b", "c"}, SurfaceKind::Linear),
       "the runs' parameters do not determine the surface (they are collinear)"},
      {fit_surface(d.x, std::vector<double>(12, 4.0), {"a", "b", "c"}, SurfaceKind::Linear),
       "the response does not vary"},
  };
  // The reason is compared word for word, so each case must fail for its own cause. Collinear
  // runs, for example, vary in every parameter and are numerous enough.
  for (const auto& c : cases) {
    EXPECT_FALSE(c.fitted);
    EXPECT_EQ(c.fitted.why, c.why);
  }
}

}  // namespace
}  // namespace sm::stats
