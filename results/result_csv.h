// The result table as CSV, for scripts and
// spreadsheets. Numbers use the point and read back to the same double.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "results/result_row.h"

namespace sm {

inline const std::array<const char*, 4> kSummaryColumns = {"Left Precision", "Left Recall",
                                                           "Right Precision", "Right Recall"};

// The eleven result columns and the four summary columns as a header; one
// line per run; then "Summary" with precision and recall of both sides.
// Joined columns (when given) follow the summary columns.
std::string result_table_csv(const std::vector<ResultRow>& rows,
                             const JoinedColumns* joined = nullptr);

// One field of a CSV line, quoted when it holds a separator, quote or line break.
std::string csv_field(const std::string& text);

// Shortest text that reads back to the same double.
std::string real_text(double value);

}  // namespace sm
