// What a surrogate says of a set of points at once: the mean and the
// variance of the function at each, and the covariance of all of them with
// one, so that a point added as if observed lowers the variances of the
// others (conditioning, one rank-one update per added point).
#pragma once

#include <cstddef>
#include <vector>

namespace sm::stats {

// The surrogate's value at a point, and its standard deviation there (of
// the function, not of a new observation).
struct Prediction {
  double mu = 0;
  double sigma = 0;
};

class PointPosterior {
 public:
  virtual ~PointPosterior() = default;
  virtual std::size_t size() const = 0;
  virtual double mean(std::size_t i) const = 0;
  virtual double variance(std::size_t i) const = 0;
  // Of every point of the set with point j, into `out` (resized).
  virtual void covariance_with(std::size_t j, std::vector<double>& out) const = 0;
  // What an observation adds to the function's variance.
  virtual double noise_variance() const = 0;
};

// A posterior with points added as if observed at their mean: the means
// stay, the variances shrink near the added points.
class FantasyPosterior {
 public:
  explicit FantasyPosterior(const PointPosterior& prior);
  double mean(std::size_t i) const { return prior_.mean(i); }
  double variance(std::size_t i) const { return variance_[i]; }
  void observe(std::size_t j);

 private:
  const PointPosterior& prior_;
  std::vector<double> variance_;
  // Per observed point: its covariance column scaled by the observation's
  // standard deviation (the rank-one pieces taken off the prior).
  std::vector<std::vector<double>> pieces_;
  std::vector<double> column_;
};

}  // namespace sm::stats
