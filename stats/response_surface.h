// A response surface: a polynomial of the parameters, on standardised
// parameters z = (x - mean) / sd (sample standard deviation), fitted by
// least squares. Linear (1, a, b, ...) or full quadratic (then the squares
// a^2, ... and the pairwise products a*b, ...). With its R^2, adjusted R^2
// and leave-one-out Q^2 = 1 - PRESS / total sum of squares, PRESS from the
// hat matrix's diagonal (no refitting); and each parameter's total-effect
// share of the surface's variance (total Sobol' index) with the parameters
// independent and uniform over the range their runs span, computed exactly.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "stats/fitted.h"
#include "stats/point_posterior.h"

namespace sm::stats {

enum class SurfaceKind { Linear, Quadratic };
const char* to_text(SurfaceKind kind);  // "linear", "quadratic"

// The coefficients a surface of `parameters` parameters has.
std::size_t surface_terms(SurfaceKind kind, std::size_t parameters);

struct Surface {
  SurfaceKind kind = SurfaceKind::Linear;
  std::vector<std::string> terms;  // "1", "a", "a^2", "a*b"
  std::vector<double> coefficients;
  double r2 = 0;
  std::optional<double> r2_adjusted;  // none without residual degrees of freedom
  std::optional<double> q2;           // none when a run is its own fit (leverage 1)
  std::vector<double> means, sds;     // of the parameters, for z
  std::vector<double> low, high;      // the range the runs span, per parameter
  // The residuals' variance (SSE / (n - k)) and the coefficients' covariance
  // it gives, k by k, row after row: the fitted mean's uncertainty.
  double residual_variance = 0;
  std::vector<double> coefficient_covariance;

  // The surface's value at x (parameters in their own units).
  double predict(const std::vector<double>& x) const;
  // With the fitted mean's standard deviation there: sqrt(f' C f).
  Prediction prediction(const std::vector<double>& x) const;
  // At every row of `x` at once; an observation adds the residual variance.
  std::unique_ptr<PointPosterior> posterior(const std::vector<std::vector<double>>& x) const;
};

// Fits `kind` to the rows of `x` (runs by parameters, named `names`) and the
// response `y`. No fit, saying why, when the runs carry none: a parameter
// that cannot be standardised, a response that does not vary, fewer runs
// than coefficients, or a design that does not determine the coefficients.
Fitted<Surface> fit_surface(const std::vector<std::vector<double>>& x, const std::vector<double>& y,
                            const std::vector<std::string>& names, SurfaceKind kind);

// Each parameter's total Sobol' index of the surface, the parameters
// independent and uniform over [low, high]; all zero when the surface is flat there.
std::vector<double> total_sensitivities(const Surface& surface);

}  // namespace sm::stats
