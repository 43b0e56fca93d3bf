/*
 * Lowers the variances of a set as points are added, building column by column a partial Cholesky
 * factor of the prior covariance plus noise.
 */
#include "stats/point_posterior.h"

#include <algorithm>
#include <cmath>

namespace sm::stats {

FantasyPosterior::FantasyPosterior(const PointPosterior& prior) : prior_(prior) {
  variance_.resize(prior.size());
  for (std::size_t i = 0; i < variance_.size(); ++i) variance_[i] = prior.variance(i);
}

void FantasyPosterior::observe(std::size_t j) {
  prior_.covariance_with(j, column_);
  // Taking off the earlier pieces leaves the covariance given every point added so far; with prior
  // and noise variance 1, observing one point twice gives 1/2, then 1/3.
  for (const std::vector<double>& piece : pieces_) {
    const double at_j = piece[j];
    for (std::size_t i = 0; i < column_.size(); ++i) column_[i] -= piece[i] * at_j;
  }
  const double scale = column_[j] + prior_.noise_variance();
  if (!(scale > 0)) return;  // a point known exactly already tells nothing more
  const double inverse_sd = 1 / std::sqrt(scale);
  for (double& c : column_) c *= inverse_sd;
  for (std::size_t i = 0; i < column_.size(); ++i)
    variance_[i] = std::max(0.0, variance_[i] - column_[i] * column_[i]);
  pieces_.push_back(column_);
}

}  // namespace sm::stats
