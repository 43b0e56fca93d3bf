// Firth's logistic fit against maximising its penalised likelihood another
// way (Newton's method on derivatives taken by finite differences of the
// objective, written out here), with its covariance, band and median score.
#include "stats/firth_logistic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "base/errors.h"

namespace sm::stats {
namespace {

// log L + 1/2 log det(X'WX), written out here.
double objective(double b0, double b1, const std::vector<double>& d, const std::vector<bool>& y) {
  double ll = 0, i00 = 0, i01 = 0, i11 = 0;
  for (std::size_t k = 0; k < d.size(); ++k) {
    const double p = 1 / (1 + std::exp(-(b0 + b1 * d[k])));
    ll += y[k] ? std::log(p) : std::log(1 - p);
    const double w = p * (1 - p);
    i00 += w;
    i01 += w * d[k];
    i11 += w * d[k] * d[k];
  }
  return ll + 0.5 * std::log(i00 * i11 - i01 * i01);
}

// Newton's method with step halving on central differences of the objective.
std::pair<double, double> maximise(const std::vector<double>& d, const std::vector<bool>& y) {
  double b0 = 0, b1 = 0;
  const auto f = [&](double a, double b) { return objective(a, b, d, y); };
  for (int it = 0; it < 500; ++it) {
    const double h = 1e-5;
    const double g0 = (f(b0 + h, b1) - f(b0 - h, b1)) / (2 * h);
    const double g1 = (f(b0, b1 + h) - f(b0, b1 - h)) / (2 * h);
    const double H = 1e-3;
    const double h00 = (f(b0 + H, b1) - 2 * f(b0, b1) + f(b0 - H, b1)) / (H * H);
    const double h11 = (f(b0, b1 + H) - 2 * f(b0, b1) + f(b0, b1 - H)) / (H * H);
    const double h01 =
        (f(b0 + H, b1 + H) - f(b0 + H, b1 - H) - f(b0 - H, b1 + H) + f(b0 - H, b1 - H)) /
        (4 * H * H);
    const double det = h00 * h11 - h01 * h01;
    double s0 = -(h11 * g0 - h01 * g1) / det;
    double s1 = -(-h01 * g0 + h00 * g1) / det;
    if (!(det > 0) || !std::isfinite(s0)) {  // not concave here: up the gradient
      s0 = 0.1 * g0;
      s1 = 0.1 * g1;
    }
    const double before = f(b0, b1);
    double t = 1;
    while (f(b0 + t * s0, b1 + t * s1) < before && t > 1e-12) t /= 2;
    b0 += t * s0;
    b1 += t * s1;
    if (std::abs(t * s0) + std::abs(t * s1) < 1e-13) break;
  }
  return {b0, b1};
}

struct Sample {
  const char* what;
  std::vector<double> d;
  std::vector<bool> y;
};

std::vector<Sample> samples() {
  std::vector<Sample> out;
  // Overlapping: the risk rises as the distance falls.
  Sample overlapping{"overlapping", {}, {}};
  std::mt19937 engine(5);
  for (int i = 0; i < 80; ++i) {
    const double d = -20 + 50.0 * static_cast<double>(engine() % 1000) / 1000.0;
    const double p = 1 / (1 + std::exp(-(-1.0 - 0.3 * d)));
    overlapping.d.push_back(d);
    overlapping.y.push_back(static_cast<double>(engine() % 1000) / 1000.0 < p);
  }
  out.push_back(overlapping);
  // Perfectly separated: maximum likelihood runs off to infinity, Firth's does not.
  out.push_back({"separated", {-9, -5, -3, -2.5, 1, 4, 6, 12}, {1, 1, 1, 1, 0, 0, 0, 0}});
  // Ties within and across the kinds.
  out.push_back({"ties", {-2, -2, -2, 0, 0, 3, 3, 3, 3}, {1, 1, 0, 1, 0, 0, 1, 0, 0}});
  // Two observations.
  out.push_back({"two", {-1, 2}, {1, 0}});
  return out;
}

TEST(FirthLogistic, MaximisesThePenalisedLikelihood) {
  for (const Sample& s : samples()) {
    const LogisticFit fit = *firth_logistic(s.d, s.y).fit;
    const auto [b0, b1] = maximise(s.d, s.y);
    EXPECT_NEAR(fit.b0, b0, 1e-6) << s.what;
    EXPECT_NEAR(fit.b1, b1, 1e-6) << s.what;
    EXPECT_TRUE(std::isfinite(fit.b0) && std::isfinite(fit.b1)) << s.what;
    EXPECT_LT(fit.b1, 0) << s.what;  // smaller distances, more risk
    EXPECT_NEAR(penalised_log_likelihood(fit.b0, fit.b1, s.d, s.y), objective(b0, b1, s.d, s.y),
                1e-9)
        << s.what;
    // The covariance: the inverse of X'WX at the estimate.
    double i00 = 0, i01 = 0, i11 = 0;
    for (std::size_t k = 0; k < s.d.size(); ++k) {
      const double p = 1 / (1 + std::exp(-(fit.b0 + fit.b1 * s.d[k])));
      const double w = p * (1 - p);
      i00 += w;
      i01 += w * s.d[k];
      i11 += w * s.d[k] * s.d[k];
    }
    const double det = i00 * i11 - i01 * i01;
    EXPECT_NEAR(fit.cov[0][0], i11 / det, 1e-6 * std::abs(i11 / det)) << s.what;
    EXPECT_NEAR(fit.cov[0][1], -i01 / det, 1e-6 * std::abs(i01 / det) + 1e-12) << s.what;
    EXPECT_NEAR(fit.cov[1][1], i00 / det, 1e-6 * std::abs(i00 / det)) << s.what;
  }
}

TEST(FirthLogistic, BandAndMedianScoreByTheDeltaMethod) {
  LogisticFit fit;
  fit.b0 = 1.5;
  fit.b1 = -0.5;
  fit.cov = {{{0.04, -0.003}, {-0.003, 0.0025}}};
  const double d = 2;
  const double se = std::sqrt(0.04 + 2 * d * -0.003 + d * d * 0.0025);
  const Risk r = risk_at(fit, d);
  EXPECT_NEAR(r.p, 1 / (1 + std::exp(-0.5)), 1e-15);
  EXPECT_NEAR(r.low, 1 / (1 + std::exp(-(0.5 - 1.959964 * se))), 1e-15);
  EXPECT_NEAR(r.high, 1 / (1 + std::exp(-(0.5 + 1.959964 * se))), 1e-15);
  const auto m = median_score(fit);
  ASSERT_TRUE(m);
  EXPECT_DOUBLE_EQ(m->d50, 3);
  // grad(-b0/b1) = (-1/b1, b0/b1^2) = (2, 6)
  const double se50 = std::sqrt(4 * 0.04 + 2 * 2 * 6 * -0.003 + 36 * 0.0025);
  EXPECT_NEAR(m->interval.low, 3 - 1.959964 * se50, 1e-12);
  EXPECT_NEAR(m->interval.high, 3 + 1.959964 * se50, 1e-12);
  fit.b1 = 0;
  EXPECT_FALSE(median_score(fit));
}

TEST(FirthLogistic, RefusesWhatNoCurveFits) {
  EXPECT_EQ(firth_logistic({1, 2, 3}, {true, true, true}).why,
            "a risk curve needs outcomes of both kinds");
  EXPECT_EQ(firth_logistic({1, 1, 1}, {true, false, true}).why,
            "a risk curve needs scores that differ");
  EXPECT_FALSE(firth_logistic({}, {}));
}

}  // namespace
}  // namespace sm::stats
