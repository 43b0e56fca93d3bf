// Numbers as a reader takes them in: the report's and the window's tables,
// and what a pointer over a figure's point is told, show distances and
// statistics with the same fixed number of decimals, chosen here once.
// Sorting, copying, CSV, JSON and the workbook keep every digit.
#pragma once

#include <string>

namespace sm {

// Decimals shown: a thousandth of a millimetre, of an AUC or a precision.
inline constexpr int kShownDecimals = 3;

// "5.740", "-0.060"; "n/a" for a value that is no number.
std::string shown_number(double value);

}  // namespace sm
