/*
 * Fits a Gaussian-process surrogate with a constant, estimated mean and a Matern 5/2 kernel, and
 * evaluates it. The fit without given parameters searches length scales and noise share by the
 * profile likelihood, then passes the best to the fit with given parameters. That one factors the
 * kernel matrix and stores the factor, weights and whitened ones which predictions reuse.
 * Parameters are standardised with the runs' means and deviations, and new points must go through
 * the same ones. Sensitivities are computed from the fitted surrogate's means alone.
 */
#include "stats/kriging.h"

#include <fmt/format.h>

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <limits>
#include <nlopt.hpp>
#include <numbers>

#include "base/threads.h"
#include "stats/halton.h"
#include "stats/standardisation.h"

namespace sm::stats {

namespace {

using Eigen::Index;
using Eigen::MatrixXd;
using Eigen::VectorXd;

constexpr double kSqrt5 = 2.236067977499789696409173668731276235;
// The hyperparameters' search box: length scales in standardised units
// (from a twentieth of a standard deviation to far beyond any design), the
// noise as a share of the signal variance.
constexpr double kShortestLength = 0.05, kLongestLength = 100;
constexpr double kLeastNoise = 1e-8, kMostNoise = 10;
// One fixed start and five quasi-random ones.
constexpr std::size_t kStarts = 6;

// The Matern 5/2 correlation at scaled distance r: 1 at r = 0, about 0.524 at r = 1. The negated
// test below also turns a NaN distance into 0.
double matern52(double r) {
  const double a = kSqrt5 * r;
  // Far away the correlation is 0 (and inf * exp(-inf) would be NaN).
  if (!(a < 800)) return 0;
  return (1 + a + a * a / 3) * std::exp(-a);
}

// Eigen's indices are signed, the loops here count in std::size_t.
Index at(std::size_t i) { return static_cast<Index>(i); }

// The kernel's correlation (k / s2) of two standardised points.
double correlation(const double* a, const double* b, const std::vector<double>& inverse_squared,
                   std::size_t p) {
  double r2 = 0;
  for (std::size_t d = 0; d < p; ++d) {
    const double t = a[d] - b[d];
    r2 += t * t * inverse_squared[d];
  }
  return matern52(std::sqrt(r2));
}

// Turns lengths into the factors that the distance sums multiply by: a length of 2 gives 0.25, so
// a difference of 2 in that parameter adds 1 to r squared.
std::vector<double> inverse_squares(const std::vector<double>& lengths) {
  std::vector<double> v(lengths.size());
  for (std::size_t d = 0; d < lengths.size(); ++d) v[d] = 1 / (lengths[d] * lengths[d]);
  return v;
}

// The standardised runs as the search needs them, filled once and then only read by its threads.
// The pairs in squared_differences go column by column through the strict lower triangle: for
// three runs (1,0), (2,0), (2,1), with p values each.
struct Runs {
  std::size_t n = 0, p = 0;
  std::vector<double> z;  // n by p
  VectorXd y;
  // Per pair i > j and parameter: the squared difference, so that a new
  // length scale costs no subtraction.
  std::vector<double> squared_differences;
};

// K / s2 = R + g I, its lower triangle.
void fill_correlation(const Runs& runs, const std::vector<double>& inverse_squared, double g,
                      MatrixXd& c) {
  const std::size_t n = runs.n, p = runs.p;
  c.resize(at(n), at(n));
  // One pointer walks all pairs, so these loops must keep the order in which fit_kriging pushed
  // the differences.
  const double* sq = runs.squared_differences.data();
  for (std::size_t j = 0; j < n; ++j) {
    c(at(j), at(j)) = 1 + g;
    for (std::size_t i = j + 1; i < n; ++i) {
      double r2 = 0;
      for (std::size_t d = 0; d < p; ++d) r2 += sq[d] * inverse_squared[d];
      sq += p;
      c(at(i), at(j)) = matern52(std::sqrt(r2));
    }
  }
}

// The marginal likelihood with the mean and s2 at their optimum for the
// given length scales and noise share g (the profile over the rest).
struct Profile {
  // Minus infinity marks a point with no usable likelihood; the early returns of profile leave it
  // in place.
  double log_likelihood = -std::numeric_limits<double>::infinity();
  double signal_variance = 0;
};

// Uses c as scratch space: it is refilled on entry and holds the Cholesky factor afterwards, so
// one matrix serves a whole search without a new allocation per evaluation.
Profile profile(const Runs& runs, const std::vector<double>& inverse_squared, double g,
                MatrixXd& c) {
  fill_correlation(runs, inverse_squared, g, c);
  // The Ref makes the factorisation work in place, overwriting the lower triangle of c with L. The
  // upper triangle is never filled and must not be read.
  Eigen::LLT<Eigen::Ref<MatrixXd>> llt(c);
  Profile out;
  if (llt.info() != Eigen::Success) return out;
  const auto l = llt.matrixL();
  const VectorXd w = l.solve(VectorXd::Ones(at(runs.n)));
  const VectorXd v = l.solve(runs.y);
  // The generalised least-squares mean, 1'C^-1 y / 1'C^-1 1, got from the whitened vectors w =
  // L^-1 1 and v = L^-1 y without forming an inverse.
  const double m = w.dot(v) / w.squaredNorm();
  const double n = static_cast<double>(runs.n);
  const double s2 = (v - m * w).squaredNorm() / n;
  if (!(s2 > 0) || !std::isfinite(s2)) return out;
  double log_det = 0;
  // c holds L by now, so the log-determinant is twice the sum of the logs of its diagonal.
  for (std::size_t i = 0; i < runs.n; ++i) log_det += 2 * std::log(c(at(i), at(i)));
  // With s2 at its optimum the quadratic term of the likelihood is exactly n, hence the bare n at
  // the end.
  out.log_likelihood = -0.5 * (n * std::log(2 * std::numbers::pi * s2) + log_det + n);
  out.signal_variance = s2;
  return out;
}

struct Standardised {
  std::vector<double> z;  // n by p
  std::vector<double> means, sds, low, high;
  std::string problem;
};

// Standardises column by column. At the first column with a problem it returns with the later ones
// missing, so callers must look at problem before using the rest.
Standardised standardise_runs(const std::vector<std::vector<double>>& x,
                              const std::vector<std::string>& names, std::size_t n) {
  const std::size_t p = names.size();
  Standardised s;
  s.z.resize(n * p);
  std::vector<double> column(n);
  for (std::size_t j = 0; j < p; ++j) {
    for (std::size_t i = 0; i < n; ++i) column[i] = x[i][j];
    const Standardisation c = standardise(column);
    if (s.problem = spread_problem(c, names[j]); !s.problem.empty()) return s;
    s.means.push_back(c.mean);
    s.sds.push_back(c.sd);
    s.low.push_back(c.low);
    s.high.push_back(c.high);
    for (std::size_t i = 0; i < n; ++i) s.z[i * p + j] = c.z[i];
  }
  return s;
}

// The joint posterior of a set of points, with the costly solves done once in the constructor. It
// keeps a reference to the Kriging, which must outlive it; the points themselves are stored
// standardised.
class KrigingPosterior final : public PointPosterior {
 public:
  KrigingPosterior(const Kriging& k, const std::vector<std::vector<double>>& x)
      : kriging_(k),
        p_(k.means.size()),
        count_(x.size()),
        inverse_(inverse_squares(k.parameters.length_scales)) {
    if (count_ == 0) return;  // Eigen's solves do not take empty right-hand sides
    const std::size_t n = k.runs;
    const double s2 = k.parameters.signal_variance;
    points_.resize(count_ * p_);
    for (std::size_t c = 0; c < count_; ++c)
      for (std::size_t d = 0; d < p_; ++d)
        points_[c * p_ + d] = standardised(x[c][d], k.means[d], k.sds[d]);
    // Despite its name, whitened_ first holds the plain covariances k(Z, points), one column per
    // point.
    whitened_.resize(at(n), at(count_));
    for (std::size_t c = 0; c < count_; ++c)
      for (std::size_t i = 0; i < n; ++i)
        whitened_(at(i), at(c)) = s2 * correlation(&points_[c * p_], &k.z[i * p_], inverse_, p_);
    const Eigen::Map<const VectorXd> alpha(k.weights.data(), at(n));
    // The means need the plain covariances, so they must be taken before solveInPlace overwrites
    // them with L^-1 k.
    const VectorXd means = whitened_.transpose() * alpha;
    mean_.assign(means.data(), means.data() + count_);
    for (double& m : mean_) m += k.mean;
    const Eigen::Map<const MatrixXd> l(k.factor.data(), at(n), at(n));
    l.triangularView<Eigen::Lower>().solveInPlace(whitened_);
    const Eigen::Map<const VectorXd> w(k.whitened_ones.data(), at(n));
    // What the runs leave unexplained of the constant mean at each point: near 0 close to the
    // runs, 1 far away from them. Its square over ones_precision is the variance added because the
    // mean is estimated.
    const VectorXd a = VectorXd::Ones(at(count_)) - whitened_.transpose() * w;
    trend_.assign(a.data(), a.data() + count_);
    // The variance of the noise-free response; noise_variance() is reported apart. Round-off can
    // push the difference slightly below zero next to a run, and the clamp keeps later square
    // roots real.
    variance_.resize(count_);
    for (std::size_t c = 0; c < count_; ++c)
      variance_[c] = std::max(
          0.0, s2 - whitened_.col(at(c)).squaredNorm() + trend_[c] * trend_[c] / k.ones_precision);
  }
  std::size_t size() const override { return count_; }
  double mean(std::size_t i) const override { return mean_[i]; }
  double variance(std::size_t i) const override { return variance_[i]; }
  double noise_variance() const override { return kriging_.parameters.noise_variance; }
  // Covariances of all points with point j: prior covariance, less what the runs explain, plus the
  // share of the estimated mean. At c = j this is the variance before its clamp.
  void covariance_with(std::size_t j, std::vector<double>& out) const override {
    out.resize(count_);
    const VectorXd shared = whitened_.transpose() * whitened_.col(at(j));
    const double s2 = kriging_.parameters.signal_variance;
    for (std::size_t c = 0; c < count_; ++c)
      out[c] = s2 * correlation(&points_[c * p_], &points_[j * p_], inverse_, p_) - shared[at(c)] +
               trend_[c] * trend_[j] / kriging_.ones_precision;
  }

 private:
  const Kriging& kriging_;
  std::size_t p_, count_;
  std::vector<double> inverse_, points_, mean_, trend_, variance_;
  MatrixXd whitened_;  // L^-1 k(Z, points)
};

}  // namespace

// Three parameters need 2 * (3 + 2) = 10 runs. Only the fit that searches hyperparameters asks for
// this many.
std::size_t kriging_runs_needed(std::size_t parameters) { return 2 * (parameters + 2); }

// Fits with the hyperparameters as given, without a search. length_scales must hold one length per
// name, in the order of the names and of the columns of x.
Fitted<Kriging> fit_kriging(const std::vector<std::vector<double>>& x, const std::vector<double>& y,
                            const std::vector<std::string>& names,
                            const KrigingParameters& parameters) {
  using Fit = Fitted<Kriging>;
  const std::size_t n = y.size(), p = names.size();
  if (n < 2) return Fit::none(fmt::format("{} runs cannot fit a kriging surrogate", n));
  Standardised st = standardise_runs(x, names, n);
  if (!st.problem.empty()) return Fit::none(st.problem);
  double mean_y = 0;
  for (const double v : y) mean_y += v;
  mean_y /= static_cast<double>(n);
  double sst = 0;
  for (const double v : y) sst += (v - mean_y) * (v - mean_y);
  if (!(sst > 0)) return Fit::none("the response does not vary");
  Kriging k;
  k.parameters = parameters;
  k.runs = n;
  k.z = std::move(st.z);
  k.means = std::move(st.means);
  k.sds = std::move(st.sds);
  k.low = std::move(st.low);
  k.high = std::move(st.high);
  const std::vector<double> inverse = inverse_squares(parameters.length_scales);
  const double s2 = parameters.signal_variance;
  MatrixXd kernel(at(n), at(n));
  for (std::size_t j = 0; j < n; ++j) {
    // The noise goes on the diagonal only. It also keeps the matrix positive definite when two
    // runs share the same parameters and would otherwise give equal rows.
    kernel(at(j), at(j)) = s2 + parameters.noise_variance;
    for (std::size_t i = j + 1; i < n; ++i)
      kernel(at(i), at(j)) = s2 * correlation(&k.z[i * p], &k.z[j * p], inverse, p);
  }
  const Eigen::LLT<MatrixXd> llt(kernel);
  if (llt.info() != Eigen::Success)
    return Fit::none("the kriging kernel matrix is not positive definite");
  // A dense copy with zeros above the diagonal, stored column by column as the posterior maps it
  // back.
  const MatrixXd l = llt.matrixL();
  const Eigen::Map<const VectorXd> response(y.data(), at(n));
  const VectorXd w = llt.matrixL().solve(VectorXd::Ones(at(n)));
  const VectorXd v = llt.matrixL().solve(response);
  k.ones_precision = w.squaredNorm();
  k.mean = w.dot(v) / k.ones_precision;
  // r is L^-1 (y - mean), and the second solve makes alpha = K^-1 (y - mean), the weights by which
  // predictions sum their correlations.
  const VectorXd r = v - k.mean * w;
  const VectorXd alpha = llt.matrixU().solve(r);
  double log_det = 0;
  for (std::size_t i = 0; i < n; ++i) log_det += 2 * std::log(l(at(i), at(i)));
  const double nn = static_cast<double>(n);
  // Here K includes s2, so the quadratic term is computed, not n as in profile; at the s2 which
  // profile returns the two likelihoods agree up to round-off.
  k.log_marginal_likelihood =
      -0.5 * (nn * std::log(2 * std::numbers::pi) + log_det + r.squaredNorm());
  k.factor.assign(l.data(), l.data() + n * n);
  k.weights.assign(alpha.data(), alpha.data() + n);
  k.whitened_ones.assign(w.data(), w.data() + n);
  // Leave-one-out in closed form: e = Q y / diag(Q), Q = K^-1 - K^-1 1 1'K^-1 / 1'K^-1 1,
  // where Q y = alpha and diag(K^-1) are the squared column norms of L^-1.
  const MatrixXd l_inverse = llt.matrixL().solve(MatrixXd::Identity(at(n), at(n)));
  const VectorXd k_inverse_ones = llt.matrixU().solve(w);
  double press = 0;
  k.loo_residuals.resize(n);
  // One run with a non-positive q has no leave-one-out residual: it gets NaN, and q2 is then not
  // set, since a sum over the other runs would look better than it is.
  bool whole = true;
  for (std::size_t i = 0; i < n; ++i) {
    const double q = l_inverse.col(at(i)).squaredNorm() -
                     k_inverse_ones[at(i)] * k_inverse_ones[at(i)] / k.ones_precision;
    if (!(q > 0)) {
      whole = false;
      k.loo_residuals[i] = std::numeric_limits<double>::quiet_NaN();
      continue;
    }
    // Observed minus predicted, with the hyperparameters held at their given values, not searched
    // again without the run.
    k.loo_residuals[i] = alpha[at(i)] / q;
    press += k.loo_residuals[i] * k.loo_residuals[i];
  }
  // With press 2 and sst 10, q2 is 0.8; it turns negative when the left-out predictions do worse
  // than the plain mean.
  if (whole) k.q2 = 1 - press / sst;
  return Fit::of(std::move(k));
}

// Searches the hyperparameters by maximum likelihood, then leaves the final fit to the overload
// above.
Fitted<Kriging> fit_kriging(const std::vector<std::vector<double>>& x, const std::vector<double>& y,
                            const std::vector<std::string>& names) {
  using Fit = Fitted<Kriging>;
  const std::size_t n = y.size(), p = names.size();
  if (n < kriging_runs_needed(p))
    return Fit::none(
        fmt::format("{} runs are too few for a kriging surrogate of {} parameters (it needs {})", n,
                    p, kriging_runs_needed(p)));
  // Each likelihood evaluation factors an n by n matrix, whose cost grows with the cube of n.
  if (n > kMostKrigingRuns)
    return Fit::none(fmt::format("{} runs are more than a kriging surrogate is fitted to ({})", n,
                                 kMostKrigingRuns));
  Standardised st = standardise_runs(x, names, n);
  if (!st.problem.empty()) return Fit::none(st.problem);
  if (std::all_of(y.begin(), y.end(), [&y](double v) { return v == y.front(); }))
    return Fit::none("the response does not vary");
  Runs runs;
  runs.n = n;
  runs.p = p;
  runs.z = std::move(st.z);
  runs.y = Eigen::Map<const VectorXd>(y.data(), at(n));
  runs.squared_differences.reserve(n * (n - 1) / 2 * p);
  for (std::size_t j = 0; j < n; ++j)
    for (std::size_t i = j + 1; i < n; ++i)
      for (std::size_t d = 0; d < p; ++d) {
        const double t = runs.z[i * p + d] - runs.z[j * p + d];
        runs.squared_differences.push_back(t * t);
      }
  // On the logarithms of the length scales and of the noise share.
  const std::size_t dims = p + 1;
  // The first p entries are log lengths, the last one the log noise share; the objective and the
  // starts rely on this order.
  std::vector<double> lower(dims, std::log(kShortestLength)), upper(dims, std::log(kLongestLength));
  lower[p] = std::log(kLeastNoise);
  upper[p] = std::log(kMostNoise);
  // Each start searches on its own (and on its own thread): the best of them
  // is the same whatever the threads.
  struct Search {
    // The search's own record of its best point. best_theta stays empty if no evaluation gave a
    // finite likelihood, which is how the failure is noticed at the end.
    double best = -std::numeric_limits<double>::infinity();
    std::vector<double> best_theta;
    double best_s2 = 0;
    const Runs* runs = nullptr;
    // Scratch space of its own per search, so that the threads share nothing they write.
    MatrixXd c;
    std::vector<double> inverse;
  };
  const auto objective = [](unsigned, const double* theta, double*, void* data) {
    Search& s = *static_cast<Search*>(data);
    const std::size_t pp = s.runs->p;
    // exp(-2 log l) is 1 / l^2 directly: a theta of log 2 gives 0.25.
    for (std::size_t d = 0; d < pp; ++d) s.inverse[d] = std::exp(-2 * theta[d]);
    const Profile f = profile(*s.runs, s.inverse, std::exp(theta[pp]), s.c);
    // Recorded here because an exception from optimize would lose the optimiser's own result.
    if (f.log_likelihood > s.best) {
      s.best = f.log_likelihood;
      s.best_theta.assign(theta, theta + pp + 1);
      s.best_s2 = f.signal_variance;
    }
    // A point where K is not positive definite is the worst there is, not a failure.
    return std::isfinite(f.log_likelihood) ? f.log_likelihood : -1e300;
  };
  // Starts: every length one standard deviation and a little noise, then
  // quasi-random points of the box.
  const std::vector<double> spread = halton_points(kStarts - 1, dims);
  // Sized before the threads start and not resized after, so the references and data pointers into
  // it stay valid.
  std::vector<Search> searches(kStarts);
  const auto search_from = [&](std::size_t start) {
    Search& search = searches[start];
    search.runs = &runs;
    search.inverse.resize(p);
    // A quasi-random coordinate is spread over the box in logarithms: 0.5 between lengths 0.05 and
    // 100 gives their geometric mean, about 2.24.
    std::vector<double> theta(dims);
    for (std::size_t d = 0; d < dims; ++d)
      theta[d] = start == 0 ? (d < p ? 0.0 : std::log(1e-2))
                            : lower[d] + (upper[d] - lower[d]) * spread[(start - 1) * dims + d];
    // BOBYQA works without derivatives, which is why the objective ignores its gradient argument.
    nlopt::opt opt(nlopt::LN_BOBYQA, static_cast<unsigned>(dims));
    opt.set_lower_bounds(lower);
    opt.set_upper_bounds(upper);
    opt.set_max_objective(objective, &search);
    // A thousandth in the log-likelihood or the log-hyperparameters changes
    // no prediction that matters.
    opt.set_xtol_abs(1e-3);
    opt.set_ftol_abs(1e-3);
    // With three parameters there are four dimensions, so at most about 240 evaluations per start.
    opt.set_maxeval(static_cast<int>(60 * dims));
    double value = 0;
    try {
      opt.optimize(theta, value);
    } catch (const std::exception&) {
      // Round-off or a step it cannot take: the best point seen stands.
    }
  };
  {
    ThreadGroup threads;
    for (std::size_t start = 1; start < kStarts; ++start)
      threads.start_or_run([&search_from, start] { search_from(start); });
    // The first start runs on the calling thread; the join must come before searches is read.
    search_from(0);
    threads.join_and_rethrow();
  }
  Search search;
  // The strict comparison in start order lets the earliest start win a tie, whichever thread
  // finished first.
  for (Search& s : searches)
    if (s.best > search.best) search = std::move(s);
  if (search.best_theta.empty())
    return Fit::none("no kriging hyperparameters make the kernel matrix positive definite");
  KrigingParameters best;
  for (std::size_t d = 0; d < p; ++d) best.length_scales.push_back(std::exp(search.best_theta[d]));
  best.signal_variance = search.best_s2;
  // The search works with the noise as a share of the signal variance, the fit takes it as a
  // variance: a share of 0.01 at s2 = 4 becomes 0.04.
  best.noise_variance = std::exp(search.best_theta[p]) * search.best_s2;
  return fit_kriging(x, y, names, best);
}

// The mean and standard deviation at one point, through a posterior of a single point. The
// deviation is the response's own, without the noise of a run.
Prediction Kriging::predict(const std::vector<double>& x) const {
  const std::vector<std::vector<double>> one = {x};
  const std::unique_ptr<PointPosterior> at_x = posterior(one);
  return {at_x->mean(0), std::sqrt(at_x->variance(0))};
}

// The result refers to this object and must not be used after it is gone.
std::unique_ptr<PointPosterior> Kriging::posterior(
    const std::vector<std::vector<double>>& x) const {
  return std::make_unique<KrigingPosterior>(*this, x);
}

// The same means as the posterior's but without its triangular solves, for callers with many
// points and no need of variances. The weights were computed with s2 inside K, so the correlations
// are multiplied by s2 here.
std::vector<double> Kriging::means_at(const std::vector<std::vector<double>>& x) const {
  const std::size_t p = means.size();
  const std::vector<double> inverse = inverse_squares(parameters.length_scales);
  std::vector<double> out(x.size()), z_point(p);
  for (std::size_t c = 0; c < x.size(); ++c) {
    for (std::size_t d = 0; d < p; ++d) z_point[d] = standardised(x[c][d], means[d], sds[d]);
    double mu = 0;
    for (std::size_t i = 0; i < runs; ++i)
      mu += weights[i] * correlation(z_point.data(), &z[i * p], inverse, p);
    out[c] = mean + parameters.signal_variance * mu;
  }
  return out;
}

// The share of the surrogate's variance that each parameter causes, alone or through interactions,
// over the box between the runs' lowest and highest values. With interactions the shares can add
// up to more than 1.
std::vector<double> total_sensitivities(const Kriging& k) {
  const std::size_t p = k.means.size();
  // Jansen: S_Ti = E[(f(A) - f(A_B^i))^2] / (2 Var f), A and B the two
  // halves of quasi-random points of twice the dimensions.
  constexpr std::size_t kSamples = 1024;
  // Of the 2p coordinates in a row, the first p make the point of A, the last p that of B.
  const std::vector<double> unit = halton_points(kSamples, 2 * p);
  std::vector<std::vector<double>> points;
  points.reserve(kSamples * (p + 1));
  const auto scaled = [&](std::size_t s, std::size_t d) {
    return k.low[d] + (k.high[d] - k.low[d]) * unit[s * 2 * p + d];
  };
  // Each sample puts p + 1 points in a row: A, then A with one coordinate after another taken from
  // B. With p = 3, sample 2 starts at 8 and its point for parameter 1 is at 10.
  for (std::size_t s = 0; s < kSamples; ++s) {
    std::vector<double> a(p);
    for (std::size_t d = 0; d < p; ++d) a[d] = scaled(s, d);
    points.push_back(a);
    for (std::size_t i = 0; i < p; ++i) {
      std::vector<double> ab = a;
      ab[i] = k.low[i] + (k.high[i] - k.low[i]) * unit[s * 2 * p + p + i];
      points.push_back(std::move(ab));
    }
  }
  const std::vector<double> at = k.means_at(points);
  double mean = 0, square = 0;
  for (std::size_t s = 0; s < kSamples; ++s) {
    const double f = at[s * (p + 1)];
    mean += f;
    square += f * f;
  }
  const double count = static_cast<double>(kSamples);
  mean /= count;
  // Mean and variance come from the A points only.
  const double variance = square / count - mean * mean;
  std::vector<double> total(p, 0.0);
  // A flat surrogate has no variance to share out; zeros are returned instead of a division by
  // zero.
  if (!(variance > 0)) return total;
  for (std::size_t i = 0; i < p; ++i) {
    double sum = 0;
    for (std::size_t s = 0; s < kSamples; ++s) {
      const double d = at[s * (p + 1)] - at[s * (p + 1) + 1 + i];
      sum += d * d;
    }
    total[i] = sum / (2 * count * variance);
  }
  return total;
}

}  // namespace sm::stats
