// The risk curve of an outcome over one score: P(yes | d) = 1 / (1 +
// exp(-(b0 + b1 d))), fitted by Firth's bias-reduced logistic regression
// (the log-likelihood plus half the log-determinant of the information
// matrix), whose estimate stays finite when the outcomes are perfectly
// separated by the score, as a good indicator's are.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "stats/discrimination.h"
#include "stats/fitted.h"

namespace sm::stats {

struct LogisticFit {
  double b0 = 0, b1 = 0;
  // The inverse of the information matrix at the estimate: the covariance
  // of (b0, b1).
  std::array<std::array<double, 2>, 2> cov{};
  int iterations = 0;
};

double logistic(double eta);

// Needs outcomes of both kinds and at least two distinct scores (no fit
// otherwise, saying which is missing).
Fitted<LogisticFit> firth_logistic(const std::vector<double>& d, const std::vector<bool>& y);

// The penalised log-likelihood the fit maximises, at (b0, b1).
double penalised_log_likelihood(double b0, double b1, const std::vector<double>& d,
                                const std::vector<bool>& y);

// The risk at d with its band: logistic(eta +- z se(eta)), eta = b0 + b1 d,
// se^2 = x' cov x with x = (1, d).
struct Risk {
  double p = 0, low = 0, high = 0;
};
Risk risk_at(const LogisticFit& fit, double d, double z = 1.959964);

// The score at 50 % risk, -b0 / b1, with its delta-method interval; nothing
// when the curve is flat (b1 is zero).
struct Median {
  double d50 = 0;
  Interval interval;
};
std::optional<Median> median_score(const LogisticFit& fit, double z = 1.959964);

}  // namespace sm::stats
