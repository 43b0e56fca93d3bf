/*
 * Reduces the two distance histories of a run to minima, predictions and band classes, and then
 * compares the predictions with the observed labels. fill_scores has to run before classify_row,
 * which reads the predictions it stores.
 */
#include "indicators/scoring.h"

#include <algorithm>

namespace sm {

Prediction sign_change(const std::vector<double>& d) {
  return std::any_of(d.begin(), d.end(), [](double v) { return v < 0; }) ? Prediction::Yes
                                                                         : Prediction::No;
}

BandClass band_class(double minimum, const Band& band, bool inclusive) {
  if (!band) return inclusive ? BandClass::No : BandClass::None;
  const auto [negative, positive] = *band;
  if (minimum < negative) return BandClass::Yes;
  // For a band of -5 to 5, a minimum of 5 is Critical when inclusive and No when strict; -5 is
  // Critical either way.
  if (inclusive ? minimum <= positive : minimum < positive) return BandClass::Critical;
  return BandClass::No;
}

void fill_scores(ResultRow& row, const std::vector<double>& left, const std::vector<double>& right,
                 const Band& band, bool inclusive) {
  // Both histories need at least one step, because the result of min_element is dereferenced
  // unchecked.
  row.left_min = *std::min_element(left.begin(), left.end());
  row.right_min = *std::min_element(right.begin(), right.end());
  row.left_prediction = sign_change(left);
  row.right_prediction = sign_change(right);
  row.left_band = band_class(row.left_min, band, inclusive);
  row.right_band = band_class(row.right_min, band, inclusive);
}

void classify_row(ResultRow& row) {
  row.left_class = classify(row.left_observed, row.left_prediction);
  row.right_class = classify(row.right_observed, row.right_prediction);
}

}  // namespace sm
