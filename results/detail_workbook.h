// Precision and recall of the predictions, and the detail workbook.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "base/side.h"
#include "results/result_row.h"

namespace sm {

// Precision and recall of one side over the rows; a zero denominator gives 0.
std::pair<double, double> calculate_precision_recall(const std::vector<ResultRow>& rows, Side side);

// Writes one run row per result and the summary row into `full_path` (a
// temporary of an OutputTransaction: the file is not replaced atomically).
// Messages name `shown_as` when given.
void write_detail_workbook(const std::vector<ResultRow>& rows, const std::string& full_path,
                           const std::string& shown_as = "");

}  // namespace sm
