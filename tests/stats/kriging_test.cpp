// The kriging surrogate against computing it another way: the ordinary
// kriging system (the kernel matrix bordered by ones) solved by LU, the
// leave-one-out residuals by solving it again without each run, the
// marginal likelihood's optimum against a grid, and a point added as if
// observed against the system with that point in it.
#include "stats/kriging.h"

#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cmath>

#include "stats/halton.h"
#include "stats/sampling.h"
#include "tests/refused_threads.h"

namespace sm::stats {
namespace {

using Eigen::MatrixXd;
using Eigen::VectorXd;

struct Data {
  std::vector<std::vector<double>> x;
  std::vector<double> y;
  std::vector<std::string> names;
};

// A curved response of `p` parameters in odd units, with a little noise.
Data curved(std::size_t n, std::size_t p, std::uint64_t seed) {
  Sampler s(seed);
  Data d;
  for (std::size_t j = 0; j < p; ++j) d.names.push_back(std::string(1, char('a' + j)));
  for (std::size_t i = 0; i < n; ++i) {
    std::vector<double> x(p);
    for (std::size_t j = 0; j < p; ++j) x[j] = 10 * static_cast<double>(j + 1) * s.uniform() + 5;
    double y = std::sin(x[0] / 3);
    if (p > 1) y += 0.02 * (x[1] - 15) * (x[0] - 10);
    d.y.push_back(y + 0.01 * (s.uniform() - 0.5));
    d.x.push_back(std::move(x));
  }
  return d;
}

// z by the plain formulas (sample standard deviation).
std::vector<std::vector<double>> standardised_runs(const Data& d) {
  const std::size_t n = d.y.size(), p = d.names.size();
  std::vector<std::vector<double>> z(n, std::vector<double>(p));
  for (std::size_t j = 0; j < p; ++j) {
    double m = 0, ss = 0;
    for (std::size_t i = 0; i < n; ++i) m += d.x[i][j];
    m /= static_cast<double>(n);
    for (std::size_t i = 0; i < n; ++i) ss += (d.x[i][j] - m) * (d.x[i][j] - m);
    const double sd = std::sqrt(ss / static_cast<double>(n - 1));
    for (std::size_t i = 0; i < n; ++i) z[i][j] = (d.x[i][j] - m) / sd;
  }
  return z;
}

double kernel(const std::vector<double>& a, const std::vector<double>& b,
              const KrigingParameters& h) {
  double r2 = 0;
  for (std::size_t j = 0; j < a.size(); ++j) r2 += std::pow((a[j] - b[j]) / h.length_scales[j], 2);
  const double r = std::sqrt(r2);
  return h.signal_variance * (1 + std::sqrt(5.0) * r + 5 * r2 / 3) * std::exp(-std::sqrt(5.0) * r);
}

// Ordinary kriging at `at` from runs `use`: [K 1; 1' 0] [lambda; nu] = [k; 1],
// mu = lambda' y, sigma^2 = s2 - lambda' k - nu.
Prediction bordered(const std::vector<std::vector<double>>& z, const std::vector<double>& y,
                    const std::vector<std::size_t>& use, const std::vector<double>& at,
                    const KrigingParameters& h) {
  const auto n = static_cast<Eigen::Index>(use.size());
  MatrixXd a = MatrixXd::Zero(n + 1, n + 1);
  VectorXd rhs(n + 1);
  for (Eigen::Index i = 0; i < n; ++i) {
    for (Eigen::Index j = 0; j < n; ++j) a(i, j) = kernel(z[use[i]], z[use[j]], h);
    a(i, i) += h.noise_variance;
    a(i, n) = a(n, i) = 1;
    rhs[i] = kernel(z[use[i]], at, h);
  }
  rhs[n] = 1;
  const VectorXd solution = a.fullPivLu().solve(rhs);
  double mu = 0, reduction = 0;
  for (Eigen::Index i = 0; i < n; ++i) {
    mu += solution[i] * y[use[i]];
    reduction += solution[i] * rhs[i];
  }
  return {mu, std::sqrt(h.signal_variance - reduction - solution[n])};
}

std::vector<std::size_t> all_but(std::size_t n, std::size_t left_out) {
  std::vector<std::size_t> v;
  for (std::size_t i = 0; i < n; ++i)
    if (i != left_out) v.push_back(i);
  return v;
}

TEST(Kriging, GivenHyperparametersMatchTheBorderedSystemAndItsLeaveOneOut) {
  const Data d = curved(25, 3, 7);
  const KrigingParameters h{{0.8, 1.7, 3.0}, 2.5, 0.01};
  const Fitted<Kriging> fit = fit_kriging(d.x, d.y, d.names, h);
  ASSERT_TRUE(fit) << fit.why;
  const Kriging& k = *fit.fit;
  const auto z = standardised_runs(d);
  const std::vector<std::size_t> every = all_but(d.y.size(), d.y.size());
  // The mean by generalised least squares: m = 1'K^-1 y / 1'K^-1 1.
  MatrixXd kk(25, 25);
  for (int i = 0; i < 25; ++i)
    for (int j = 0; j < 25; ++j) kk(i, j) = kernel(z[i], z[j], h) + (i == j ? h.noise_variance : 0);
  const Eigen::Map<const VectorXd> y(d.y.data(), 25);
  const auto lu = kk.fullPivLu();
  const VectorXd ky = lu.solve(y), k1 = lu.solve(VectorXd::Ones(25));
  EXPECT_NEAR(k.mean, ky.sum() / k1.sum(), 1e-10);
  // The log marginal likelihood at m, from the LU's determinant.
  const VectorXd r = y - VectorXd::Constant(25, k.mean);
  const double lml =
      -0.5 * (25 * std::log(2 * M_PI) + std::log(lu.determinant()) + r.dot(lu.solve(r)));
  EXPECT_NEAR(k.log_marginal_likelihood, lml, 1e-8);
  // At runs and between them, in the parameters' own units.
  Sampler s(3);
  for (int t = 0; t < 20; ++t) {
    std::vector<double> x = d.x[static_cast<std::size_t>(t)];
    if (t % 2) {
      for (std::size_t j = 0; j < 3; ++j) x[j] += 4 * (s.uniform() - 0.5);
    }
    std::vector<double> zx(3);
    for (std::size_t j = 0; j < 3; ++j) zx[j] = (x[j] - k.means[j]) / k.sds[j];
    const Prediction want = bordered(z, d.y, every, zx, h);
    const Prediction got = k.predict(x);
    EXPECT_NEAR(got.mu, want.mu, 1e-9) << t;
    EXPECT_NEAR(k.means_at({x}).front(), want.mu, 1e-9) << t;
    EXPECT_NEAR(got.sigma, want.sigma, 1e-7) << t;
  }
  // Far beyond the runs: the mean m and the prior's uncertainty, never NaN.
  const Prediction far = k.predict({1e300, -1e300, 1e300});
  EXPECT_DOUBLE_EQ(far.mu, k.mean);
  EXPECT_NEAR(far.sigma * far.sigma, h.signal_variance + 1 / k.ones_precision, 1e-9);
  // Leaving each run out and solving again.
  double press = 0, sst = 0, mean_y = y.mean();
  for (std::size_t i = 0; i < 25; ++i) {
    const Prediction without = bordered(z, d.y, all_but(25, i), z[i], h);
    EXPECT_NEAR(k.loo_residuals[i], d.y[i] - without.mu, 1e-9) << i;
    press += std::pow(d.y[i] - without.mu, 2);
    sst += std::pow(d.y[i] - mean_y, 2);
  }
  ASSERT_TRUE(k.q2);
  EXPECT_NEAR(*k.q2, 1 - press / sst, 1e-9);
}

// The profile over s2 and m by LU, at length l and noise share g.
double profiled(const std::vector<std::vector<double>>& z, const std::vector<double>& yv, double l,
                double g) {
  const auto n = static_cast<Eigen::Index>(yv.size());
  const KrigingParameters unit{{l}, 1, 0};
  MatrixXd c(n, n);
  for (Eigen::Index i = 0; i < n; ++i)
    for (Eigen::Index j = 0; j < n; ++j) c(i, j) = kernel(z[i], z[j], unit) + (i == j ? g : 0);
  const auto lu = c.fullPivLu();
  const Eigen::Map<const VectorXd> y(yv.data(), n);
  const VectorXd cy = lu.solve(y), c1 = lu.solve(VectorXd::Ones(n));
  const double m = cy.sum() / c1.sum();
  const VectorXd r = y - VectorXd::Constant(n, m);
  const double s2 = r.dot(lu.solve(r)) / static_cast<double>(n);
  const double nn = static_cast<double>(n);
  return -0.5 * (nn * std::log(2 * M_PI * s2) + std::log(lu.determinant()) + nn);
}

TEST(Kriging, MaximumLikelihoodFindsTheGridsOptimumInOneDimension) {
  const Data d = curved(18, 1, 11);
  const Fitted<Kriging> fit = fit_kriging(d.x, d.y, d.names);
  ASSERT_TRUE(fit) << fit.why;
  const Kriging& k = *fit.fit;
  const auto z = standardised_runs(d);
  const double g = k.parameters.noise_variance / k.parameters.signal_variance;
  // The fit's own likelihood is the profile's at its hyperparameters.
  EXPECT_NEAR(k.log_marginal_likelihood, profiled(z, d.y, k.parameters.length_scales[0], g), 1e-7);
  double best = -1e300, best_l = 0;
  for (int a = 0; a <= 120; ++a) {
    const double l = 0.05 * std::pow(100 / 0.05, a / 120.0);
    for (int b = 0; b <= 80; ++b) {
      const double v = profiled(z, d.y, l, 1e-8 * std::pow(1e9, b / 80.0));
      if (v > best) best = v, best_l = l;
    }
  }
  EXPECT_GE(k.log_marginal_likelihood, best - 1e-6);
  EXPECT_NEAR(std::log(k.parameters.length_scales[0]), std::log(best_l), 0.1);
}

TEST(Kriging, APointAddedAtItsMeanLowersTheVariancesAsTheSystemWithItDoes) {
  const Data d = curved(20, 2, 5);
  const KrigingParameters h{{0.7, 1.3}, 1.5, 0.02};
  const Kriging k = *fit_kriging(d.x, d.y, d.names, h).fit;
  std::vector<std::vector<double>> points;
  const std::vector<double> unit = halton_points(30, 2);
  for (std::size_t c = 0; c < 30; ++c)
    points.push_back({5 + 10 * unit[2 * c], 5 + 20 * unit[2 * c + 1]});
  const auto posterior = k.posterior(points);
  FantasyPosterior fantasy(*posterior);
  fantasy.observe(4);
  fantasy.observe(17);
  // The same with the two points in the system, observed at their means.
  auto z = standardised_runs(d);
  std::vector<double> y = d.y;
  const auto zof = [&](const std::vector<double>& x) {
    return std::vector<double>{(x[0] - k.means[0]) / k.sds[0], (x[1] - k.means[1]) / k.sds[1]};
  };
  for (const std::size_t j : {4, 17}) {
    z.push_back(zof(points[j]));
    y.push_back(posterior->mean(j));
  }
  const std::vector<std::size_t> every = all_but(z.size(), z.size());
  for (std::size_t c = 0; c < 30; ++c) {
    const Prediction want = bordered(z, y, every, zof(points[c]), h);
    EXPECT_NEAR(fantasy.mean(c), want.mu, 1e-9) << c;
    EXPECT_NEAR(std::sqrt(fantasy.variance(c)), want.sigma, 1e-7) << c;
  }
}

// The likelihood's starts run on threads of their own where the system gives
// them, and here where it refuses: the same fit either way.
TEST(Kriging, RefusedThreadsFitTheSameSurrogate) {
  const Data d = curved(30, 2, 9);
  const Kriging threaded = *fit_kriging(d.x, d.y, d.names).fit;
  const std::string outcome = test::with_more_threads_refused_after(0, [&] {
    const Kriging alone = *fit_kriging(d.x, d.y, d.names).fit;
    if (alone.log_marginal_likelihood != threaded.log_marginal_likelihood ||
        alone.parameters.length_scales != threaded.parameters.length_scales)
      throw Error("another fit");
  });
  EXPECT_EQ(outcome, "no error");
}

TEST(Kriging, RunsThatCarryNoSurrogateSayWhy) {
  const Data d = curved(11, 4, 2);
  Data flat = curved(14, 1, 2);
  flat.y.assign(14, 3.0);
  Data constant = curved(14, 2, 2);
  for (auto& x : constant.x) x[1] = 4;
  const struct {
    Fitted<Kriging> fit;
    std::string why;
  } cases[] = {
      {fit_kriging(d.x, d.y, d.names),
       "11 runs are too few for a kriging surrogate of 4 parameters (it needs 12)"},
      {fit_kriging(flat.x, flat.y, flat.names), "the response does not vary"},
      {fit_kriging(constant.x, constant.y, constant.names), "the parameter b does not vary"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_FALSE(cases[i].fit);
    EXPECT_EQ(cases[i].fit.why, cases[i].why);
  }
}

TEST(Halton, IsTheRadicalInverseInPrimeBases) {
  const std::vector<double> h = halton_points(4, 2);
  const std::vector<double> want = {0.5, 1.0 / 3, 0.25, 2.0 / 3, 0.75, 1.0 / 9, 0.125, 4.0 / 9};
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_DOUBLE_EQ(h[i], want[i]) << i;
}

}  // namespace
}  // namespace sm::stats
