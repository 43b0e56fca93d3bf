// Scoring a run from its distance histories: minima, predictions, band
// classes and, against the observed labels, the classification.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "results/result_row.h"

namespace sm {

// The critical band's bounds (negative, positive), when it is on.
using Band = std::optional<std::pair<double, double>>;

// Yes when the distance drops below zero at some step, else No.
Prediction sign_change(const std::vector<double>& distances);

// Yes below the negative bound, Critical up to the positive bound
// (inclusive, or strict), else No. Without a band: No when inclusive,
// else None (as each indicator has always reported it).
BandClass band_class(double minimum, const Band& band, bool inclusive);

// Minima, predictions and band classes of both sides into `row`.
void fill_scores(ResultRow& row, const std::vector<double>& left, const std::vector<double>& right,
                 const Band& band, bool inclusive);

// TP, TN, FN, FP or None per side, from the row's observed labels.
void classify_row(ResultRow& row);

}  // namespace sm
