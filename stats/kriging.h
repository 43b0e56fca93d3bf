// A Gaussian-process (ordinary kriging) surrogate of a response over
// parameters standardised as the response surfaces are (z = (x - mean) / sd).
// The Matern 5/2 kernel k(z, z') = s2 (1 + sqrt(5) r + 5 r^2 / 3)
// exp(-sqrt(5) r), r^2 = sum_i ((z_i - z'_i) / l_i)^2; K = k(Z, Z) + n2 I;
// the constant mean m = 1'K^-1 y / 1'K^-1 1; at a point
// mu = m + k' K^-1 (y - m 1) and, of the function (without the noise),
// sigma^2 = s2 - k' K^-1 k + (1 - 1'K^-1 k)^2 / 1'K^-1 1. Everything through
// one Cholesky factor of K, never an inverse.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "stats/fitted.h"
#include "stats/point_posterior.h"

namespace sm::stats {

struct KrigingParameters {
  std::vector<double> length_scales;  // per parameter, in standardised units
  double signal_variance = 1;         // s2
  double noise_variance = 0;          // n2
};

struct Kriging {
  KrigingParameters parameters;
  double mean = 0;  // m
  double log_marginal_likelihood = 0;
  // Per run: its response less its prediction by the other runs (the
  // hyperparameters kept), in closed form; and Q^2 = 1 - PRESS / SST.
  std::vector<double> loo_residuals;
  std::optional<double> q2;
  std::vector<double> means, sds;  // of the parameters, for z
  std::vector<double> low, high;   // the range the runs span, per parameter

  // x in the parameters' own units.
  Prediction predict(const std::vector<double>& x) const;
  // At every row of `x` at once (a batch's candidates).
  std::unique_ptr<PointPosterior> posterior(const std::vector<std::vector<double>>& x) const;
  // The means alone, which need no solve against the runs (maps, sensitivities).
  std::vector<double> means_at(const std::vector<std::vector<double>>& x) const;

  // The fit itself, for the predictions.
  std::size_t runs = 0;
  std::vector<double> z;              // runs by parameters, row after row
  std::vector<double> factor;         // L with L L' = K, column after column
  std::vector<double> weights;        // K^-1 (y - m 1)
  std::vector<double> whitened_ones;  // L^-1 1
  double ones_precision = 0;          // 1'K^-1 1
};

// The surrogate with given hyperparameters. No fit, saying why, when a
// parameter cannot be standardised, the response does not vary, or K is
// not positive definite.
Fitted<Kriging> fit_kriging(const std::vector<std::vector<double>>& x, const std::vector<double>& y,
                            const std::vector<std::string>& names,
                            const KrigingParameters& parameters);

// The hyperparameters by maximum marginal likelihood (several starts of a
// bounded local optimiser on their logarithms), then the surrogate; also
// none with fewer runs than `kriging_runs_needed`.
Fitted<Kriging> fit_kriging(const std::vector<std::vector<double>>& x, const std::vector<double>& y,
                            const std::vector<std::string>& names);

// The fewest runs a surrogate of `parameters` parameters is fitted to, and
// the most: each step of the likelihood's search factors a matrix of runs
// by runs (beyond the batches of a study a surface does).
std::size_t kriging_runs_needed(std::size_t parameters);
inline constexpr std::size_t kMostKrigingRuns = 1000;

// Each parameter's total Sobol' index of the surrogate's mean, the
// parameters independent and uniform over [low, high] (Jansen's estimator
// on quasi-random points; all zero when the mean is flat there).
std::vector<double> total_sensitivities(const Kriging& kriging);

}  // namespace sm::stats
