/*
 * Fits a linear or quadratic polynomial in standardised parameters by least squares, predicts from
 * it and shares its variance out among the parameters. The fit stores the standardisation, the
 * ranges, the coefficients and their covariance, which predictions and sensitivities later read
 * back. The order of the terms is a contract between the functions here: values, names, count and
 * the unpacking of coefficients for the sensitivities have to change together.
 */
#include "stats/response_surface.h"

#include <fmt/format.h>

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>

#include "base/errors.h"
#include "stats/standardisation.h"

namespace sm::stats {

namespace {

// The terms' values at standardised parameters z, in the order of the names.
void term_values(SurfaceKind kind, const std::vector<double>& z, double* out) {
  // `out` must have room for surface_terms(kind, p) values. Two parameters give 1, z0, z1, z0^2,
  // z1^2, z0 z1 for a quadratic surface and stop after z1 for a linear one.
  const std::size_t p = z.size();
  std::size_t k = 0;
  out[k++] = 1;
  for (std::size_t i = 0; i < p; ++i) out[k++] = z[i];
  if (kind == SurfaceKind::Linear) return;
  for (std::size_t i = 0; i < p; ++i) out[k++] = z[i] * z[i];
  for (std::size_t i = 0; i < p; ++i)
    for (std::size_t j = i + 1; j < p; ++j) out[k++] = z[i] * z[j];
}

std::vector<std::string> term_names(SurfaceKind kind, const std::vector<std::string>& names) {
  std::vector<std::string> terms = {"1"};
  for (const std::string& n : names) terms.push_back(n);
  if (kind == SurfaceKind::Linear) return terms;
  for (const std::string& n : names) terms.push_back(n + "^2");
  for (std::size_t i = 0; i < names.size(); ++i)
    for (std::size_t j = i + 1; j < names.size(); ++j) terms.push_back(names[i] + "*" + names[j]);
  return terms;
}

// Computes means and variances once, in the constructor, and holds its own copies of all it uses,
// so it keeps no reference to the surface or the points.
class SurfacePosterior final : public PointPosterior {
 public:
  SurfacePosterior(const Surface& s, const std::vector<std::vector<double>>& x)
      : noise_(s.residual_variance), count_(x.size()), k_(s.coefficients.size()) {
    if (count_ == 0) return;
    terms_.resize(count_ * k_);
    std::vector<double> z;
    for (std::size_t c = 0; c < count_; ++c) {
      z.resize(x[c].size());
      for (std::size_t i = 0; i < z.size(); ++i) z[i] = standardised(x[c][i], s.means[i], s.sds[i]);
      // Written straight into the flat array, where the k_ terms of point c form column c of the
      // column-major matrix f mapped below.
      term_values(s.kind, z, &terms_[c * k_]);
    }
    const auto k = static_cast<Eigen::Index>(k_);
    const Eigen::Map<const Eigen::MatrixXd> f(terms_.data(), k, static_cast<Eigen::Index>(count_));
    const Eigen::Map<const Eigen::VectorXd> beta(s.coefficients.data(), k);
    const Eigen::Map<const Eigen::MatrixXd> covariance(s.coefficient_covariance.data(), k, k);
    // One product C F serves both uses: a variance is the dot product of matching columns, and
    // covariance_with needs only one more product with F'.
    spread_ = covariance * f;
    mean_.resize(count_);
    variance_.resize(count_);
    for (std::size_t c = 0; c < count_; ++c) {
      const auto ci = static_cast<Eigen::Index>(c);
      mean_[c] = f.col(ci).dot(beta);
      // Rounding can leave a tiny negative quadratic form, whose square root in
      // Surface::prediction would be NaN.
      variance_[c] = std::max(0.0, f.col(ci).dot(spread_.col(ci)));
    }
  }
  std::size_t size() const override { return count_; }
  double mean(std::size_t i) const override { return mean_[i]; }
  double variance(std::size_t i) const override { return variance_[i]; }
  double noise_variance() const override { return noise_; }
  void covariance_with(std::size_t j, std::vector<double>& out) const override {
    const auto k = static_cast<Eigen::Index>(k_);
    const Eigen::Map<const Eigen::MatrixXd> f(terms_.data(), k, static_cast<Eigen::Index>(count_));
    const Eigen::VectorXd column = f.transpose() * spread_.col(static_cast<Eigen::Index>(j));
    out.assign(column.data(), column.data() + count_);
  }

 private:
  double noise_;
  std::size_t count_, k_;
  std::vector<double> terms_;  // per point its terms' values
  std::vector<double> mean_, variance_;
  Eigen::MatrixXd spread_;  // C f, per point
};

}  // namespace

const char* to_text(SurfaceKind kind) {
  return kind == SurfaceKind::Quadratic ? "quadratic" : "linear";
}

std::size_t surface_terms(SurfaceKind kind, std::size_t p) {
  // Three parameters give 4 linear or 1 + 6 + 3 = 10 quadratic terms.
  return kind == SurfaceKind::Linear ? 1 + p : 1 + 2 * p + p * (p - 1) / 2;
}

Prediction Surface::prediction(const std::vector<double>& x) const {
  const std::unique_ptr<PointPosterior> at = posterior({x});
  return {at->mean(0), std::sqrt(at->variance(0))};
}

std::unique_ptr<PointPosterior> Surface::posterior(
    const std::vector<std::vector<double>>& x) const {
  return std::make_unique<SurfacePosterior>(*this, x);
}

double Surface::predict(const std::vector<double>& x) const {
  std::vector<double> z(x.size());
  for (std::size_t i = 0; i < x.size(); ++i) z[i] = standardised(x[i], means[i], sds[i]);
  // The mean alone, without the covariance product that prediction() pays for; the buffer's size
  // relies on there being one coefficient per term of `kind`.
  std::vector<double> t(coefficients.size());
  term_values(kind, z, t.data());
  double v = 0;
  for (std::size_t k = 0; k < t.size(); ++k) v += coefficients[k] * t[k];
  return v;
}

Fitted<Surface> fit_surface(const std::vector<std::vector<double>>& x, const std::vector<double>& y,
                            const std::vector<std::string>& names, SurfaceKind kind) {
  using Fit = Fitted<Surface>;
  const std::size_t n = y.size();
  const std::size_t p = names.size();
  const std::size_t k = surface_terms(kind, p);
  // At least one run beyond the coefficients keeps the divisor n - k of the residual variance
  // positive: a quadratic in two parameters has 6 terms and needs 7 runs.
  if (n < k + 1)
    return Fit::none(fmt::format("{} runs cannot fit a surface of {} coefficients", n, k));
  Surface s;
  s.kind = kind;
  s.terms = term_names(kind, names);
  s.means.assign(p, 0);
  s.sds.assign(p, 0);
  s.low.assign(p, 0);
  s.high.assign(p, 0);
  std::vector<Standardisation> columns;
  columns.reserve(p);
  std::vector<double> column(n);
  for (std::size_t j = 0; j < p; ++j) {
    for (std::size_t i = 0; i < n; ++i) column[i] = x[i][j];
    columns.push_back(standardise(column));
    const Standardisation& c = columns.back();
    if (const std::string problem = spread_problem(c, names[j]); !problem.empty())
      return Fit::none(problem);
    s.means[j] = c.mean;
    s.sds[j] = c.sd;
    s.low[j] = c.low;
    s.high[j] = c.high;
  }
  Eigen::MatrixXd design(n, k);
  std::vector<double> z(p), row(k);
  for (std::size_t i = 0; i < n; ++i) {
    // Predictions recompute z from the stored mean and sd, so standardised() has to agree with
    // these columns, or the coefficients would apply to other variables.
    for (std::size_t j = 0; j < p; ++j) z[j] = columns[j].z[i];
    term_values(kind, z, row.data());
    for (std::size_t c = 0; c < k; ++c)
      design(static_cast<Eigen::Index>(i), static_cast<Eigen::Index>(c)) = row[c];
  }
  Eigen::VectorXd response(n);
  double mean_y = 0;
  for (std::size_t i = 0; i < n; ++i) {
    response[static_cast<Eigen::Index>(i)] = y[i];
    mean_y += y[i];
  }
  mean_y /= static_cast<double>(n);
  // Least squares through a pivoted QR: its rank tells a design that does
  // not determine the coefficients.
  const Eigen::ColPivHouseholderQR<Eigen::MatrixXd> qr(design);
  // A parameter with only two distinct values fails here for a quadratic surface, since its square
  // is then a linear function of itself and the constant.
  if (qr.rank() < static_cast<Eigen::Index>(k))
    return Fit::none("the runs' parameters do not determine the surface (they are collinear)");
  const Eigen::VectorXd beta = qr.solve(response);
  s.coefficients.assign(beta.data(), beta.data() + k);
  const Eigen::VectorXd residual = response - design * beta;
  double sst = 0;
  for (std::size_t i = 0; i < n; ++i) sst += (y[i] - mean_y) * (y[i] - mean_y);
  // Both r2 and q2 divide by sst; written as a negation, the test also turns away NaN.
  if (!(sst > 0)) return Fit::none("the response does not vary");
  const double sse = residual.squaredNorm();
  s.r2 = 1 - sse / sst;
  // The coefficients' covariance sigma^2 (F'F)^-1 = sigma^2 P R^-1 R^-T P'.
  s.residual_variance = sse / static_cast<double>(n - k);
  {
    const auto kk = static_cast<Eigen::Index>(k);
    // Below its diagonal matrixR() holds the Householder vectors, so only the upper triangle is R.
    // The rank check above has to come first for R to be invertible.
    const Eigen::MatrixXd r = qr.matrixR().topLeftCorner(kk, kk).triangularView<Eigen::Upper>();
    const Eigen::MatrixXd r_inverse =
        r.triangularView<Eigen::Upper>().solve(Eigen::MatrixXd::Identity(kk, kk));
    // The factorisation is of the design with its columns reordered; the permutations on both
    // sides bring the covariance back to the order of the terms.
    const Eigen::MatrixXd unscaled = qr.colsPermutation() * (r_inverse * r_inverse.transpose()) *
                                     qr.colsPermutation().transpose();
    s.coefficient_covariance.resize(k * k);
    Eigen::Map<Eigen::MatrixXd>(s.coefficient_covariance.data(), kk, kk) =
        s.residual_variance * unscaled;
  }
  if (n > k)
    s.r2_adjusted = 1 - (1 - s.r2) * static_cast<double>(n - 1) / static_cast<double>(n - k);
  // The hat matrix's diagonal: the squared norms of the rows of Q's first k
  // columns (H = Q Q' for the column space of the design).
  const Eigen::MatrixXd q =
      qr.householderQ() *
      Eigen::MatrixXd::Identity(static_cast<Eigen::Index>(n), static_cast<Eigen::Index>(k));
  double press = 0;
  bool whole = true;
  // Dividing a residual by 1 - h gives the error of predicting that run from the others without
  // refitting: a residual of 0.2 at h = 0.6 becomes 0.5.
  for (std::size_t i = 0; i < n; ++i) {
    const double h = q.row(static_cast<Eigen::Index>(i)).squaredNorm();
    // At h = 1 the surface passes through the run whatever its response, so the other runs cannot
    // predict it and q2 is not set.
    if (!(h < 1 - 1e-10)) {
      whole = false;
      break;
    }
    const double e = residual[static_cast<Eigen::Index>(i)] / (1 - h);
    press += e * e;
  }
  if (whole) s.q2 = 1 - press / sst;
  return Fit::of(std::move(s));
}

std::vector<double> total_sensitivities(const Surface& s) {
  const std::size_t p = s.means.size();
  // Per parameter, in z: the mean, the variance of the uniform over the
  // range (w^2 / 12) and of its second orthogonal polynomial (w^4 / 180).
  std::vector<double> mu(p), var1(p), var2(p);
  for (std::size_t i = 0; i < p; ++i) {
    const double lo = standardised(s.low[i], s.means[i], s.sds[i]);
    const double hi = standardised(s.high[i], s.means[i], s.sds[i]);
    // A range from z = -1.5 to 1.5 has w = 3, giving var1 = 0.75 and var2 = 0.45.
    const double w = hi - lo;
    mu[i] = 0.5 * (lo + hi);
    var1[i] = w * w / 12;
    var2[i] = w * w * w * w / 180;
  }
  // The coefficients as a polynomial: b (linear), a (squares), c (products).
  const auto& c = s.coefficients;
  std::vector<double> b(p), a(p, 0.0);
  std::vector<std::vector<double>> cross(p, std::vector<double>(p, 0.0));
  // The constant c[0] is skipped, as it adds no variance.
  for (std::size_t i = 0; i < p; ++i) b[i] = c[1 + i];
  if (s.kind == SurfaceKind::Quadratic) {
    std::size_t k = 1 + p;
    for (std::size_t i = 0; i < p; ++i) a[i] = c[k++];
    for (std::size_t i = 0; i < p; ++i)
      for (std::size_t j = i + 1; j < p; ++j) cross[i][j] = cross[j][i] = c[k++];
  }
  // In the uniform's orthogonal pieces (z - mu, (z - mu)^2 - var, their
  // products), each parameter's linear piece has the coefficient beta.
  std::vector<double> own(p), total(p);
  double variance = 0;
  for (std::size_t i = 0; i < p; ++i) {
    // Since z^2 = (z - mu)^2 + 2 mu z - mu^2, a square off centre adds to the slope; likewise a
    // product adds its coefficient times the other parameter's mean.
    double beta = b[i] + 2 * a[i] * mu[i];
    for (std::size_t j = 0; j < p; ++j)
      if (j != i) beta += cross[i][j] * mu[j];
    own[i] = beta * beta * var1[i] + a[i] * a[i] * var2[i];
    variance += own[i];
  }
  for (std::size_t i = 0; i < p; ++i) {
    total[i] = own[i];
    for (std::size_t j = 0; j < p; ++j) {
      if (j == i) continue;
      const double interaction = cross[i][j] * cross[i][j] * var1[i] * var1[j];
      total[i] += interaction;
      // The loops meet each pair twice: both parameters' totals take the interaction, the overall
      // variance takes it once. With own parts 3 and 1 and an interaction of 1, the totals are 4/5
      // and 2/5, which sum to more than 1.
      if (j > i) variance += interaction;
    }
  }
  // A surface that is flat over the ranges gives zeros instead of 0 / 0.
  for (double& t : total) t = variance > 0 ? t / variance : 0.0;
  return total;
}

}  // namespace sm::stats
