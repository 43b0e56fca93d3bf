#include "stats/firth_logistic.h"

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>

#include "base/errors.h"

namespace sm::stats {

namespace {

// log(1 + exp(t)) without overflow.
double softplus(double t) { return t > 0 ? t + std::log1p(std::exp(-t)) : std::log1p(std::exp(t)); }

struct State {
  Eigen::Matrix2d information;  // X' W X
  Eigen::Vector2d score;        // the penalised score
  double penalised = 0;         // the penalised log-likelihood
};

// The fit's quantities at (a0, a1) for the scores z (centred and scaled).
State state_at(const Eigen::Vector2d& a, const std::vector<double>& z, const std::vector<bool>& y) {
  State s;
  s.information.setZero();
  double log_likelihood = 0;
  std::vector<double> p(z.size()), w(z.size());
  for (std::size_t i = 0; i < z.size(); ++i) {
    const double eta = a[0] + a[1] * z[i];
    p[i] = logistic(eta);
    w[i] = p[i] * (1 - p[i]);
    // log p = -softplus(-eta), log(1 - p) = -softplus(eta)
    log_likelihood -= y[i] ? softplus(-eta) : softplus(eta);
    const Eigen::Vector2d x(1.0, z[i]);
    s.information += w[i] * x * x.transpose();
  }
  const double det = s.information.determinant();
  s.penalised = log_likelihood + 0.5 * std::log(det);
  const Eigen::Matrix2d inverse = s.information.inverse();
  s.score.setZero();
  for (std::size_t i = 0; i < z.size(); ++i) {
    const Eigen::Vector2d x(1.0, z[i]);
    const double h = w[i] * x.dot(inverse * x);  // the hat matrix's diagonal
    s.score += ((y[i] ? 1.0 : 0.0) - p[i] + h * (0.5 - p[i])) * x;
  }
  return s;
}

}  // namespace

double logistic(double eta) {
  return eta >= 0 ? 1 / (1 + std::exp(-eta)) : std::exp(eta) / (1 + std::exp(eta));
}

double penalised_log_likelihood(double b0, double b1, const std::vector<double>& d,
                                const std::vector<bool>& y) {
  Eigen::Matrix2d information = Eigen::Matrix2d::Zero();
  double log_likelihood = 0;
  for (std::size_t i = 0; i < d.size(); ++i) {
    const double eta = b0 + b1 * d[i];
    const double p = logistic(eta);
    log_likelihood -= y[i] ? softplus(-eta) : softplus(eta);
    const Eigen::Vector2d x(1.0, d[i]);
    information += p * (1 - p) * x * x.transpose();
  }
  return log_likelihood + 0.5 * std::log(information.determinant());
}

Fitted<LogisticFit> firth_logistic(const std::vector<double>& d, const std::vector<bool>& y) {
  if (d.size() != y.size() || std::none_of(y.begin(), y.end(), [](bool v) { return v; }) ||
      std::all_of(y.begin(), y.end(), [](bool v) { return v; }))
    return Fitted<LogisticFit>::none("a risk curve needs outcomes of both kinds");
  // The fit is the same for any affine change of the score (the penalty is
  // Jeffreys' prior): it is made on the centred, scaled score, where Newton's
  // steps are well conditioned, and carried back.
  double mean = 0;
  for (const double v : d) mean += v;
  mean /= static_cast<double>(d.size());
  double spread = 0;
  for (const double v : d) spread += (v - mean) * (v - mean);
  spread = std::sqrt(spread / static_cast<double>(d.size()));
  if (!(spread > 0)) return Fitted<LogisticFit>::none("a risk curve needs scores that differ");
  std::vector<double> z(d.size());
  for (std::size_t i = 0; i < d.size(); ++i) z[i] = (d[i] - mean) / spread;

  Eigen::Vector2d a = Eigen::Vector2d::Zero();
  LogisticFit fit;
  State s = state_at(a, z, y);
  for (fit.iterations = 1; fit.iterations <= 200; ++fit.iterations) {
    const Eigen::Vector2d step = s.information.inverse() * s.score;
    // Halved until the penalised likelihood does not fall.
    double factor = 1;
    State next = state_at(a + step, z, y);
    while (!(next.penalised >= s.penalised - 1e-12) && factor > 1e-8) {
      factor /= 2;
      next = state_at(a + factor * step, z, y);
    }
    a += factor * step;
    s = next;
    if ((factor * step).cwiseAbs().maxCoeff() < 1e-12 || s.score.cwiseAbs().maxCoeff() < 1e-12)
      break;
  }
  // Back to the score's own unit: b = A a, cov_b = A cov_a A'.
  Eigen::Matrix2d back;
  back << 1, -mean / spread, 0, 1 / spread;
  const Eigen::Vector2d b = back * a;
  Eigen::Matrix2d cov = back * s.information.inverse() * back.transpose();
  cov(0, 1) = cov(1, 0) = 0.5 * (cov(0, 1) + cov(1, 0));  // symmetric to the last bit
  fit.b0 = b[0];
  fit.b1 = b[1];
  fit.cov = {{{cov(0, 0), cov(0, 1)}, {cov(1, 0), cov(1, 1)}}};
  return Fitted<LogisticFit>::of(fit);
}

Risk risk_at(const LogisticFit& fit, double d, double z) {
  const double eta = fit.b0 + fit.b1 * d;
  const double variance = fit.cov[0][0] + 2 * d * fit.cov[0][1] + d * d * fit.cov[1][1];
  const double se = std::sqrt(std::max(variance, 0.0));
  return {logistic(eta), logistic(eta - z * se), logistic(eta + z * se)};
}

std::optional<Median> median_score(const LogisticFit& fit, double z) {
  if (fit.b1 == 0 || !std::isfinite(fit.b0 / fit.b1)) return std::nullopt;
  const double d50 = -fit.b0 / fit.b1;
  // The gradient of -b0 / b1 with respect to (b0, b1).
  const double g0 = -1 / fit.b1;
  const double g1 = fit.b0 / (fit.b1 * fit.b1);
  const double variance =
      g0 * g0 * fit.cov[0][0] + 2 * g0 * g1 * fit.cov[0][1] + g1 * g1 * fit.cov[1][1];
  const double se = std::sqrt(std::max(variance, 0.0));
  if (!std::isfinite(se)) return std::nullopt;
  return Median{d50, {d50 - z * se, d50 + z * se}};
}

}  // namespace sm::stats
