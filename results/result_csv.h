// The result table as CSV, for scripts and
// spreadsheets. Numbers use the point and read back to the same double.
#pragma once

#include <string>
#include <vector>

#include "results/result_columns.h"

namespace sm {

// The result columns and the four summary columns as a header; one line per
// run; then "Summary" with precision and recall of both sides. Joined
// columns (when given) follow the summary columns.
std::string result_table_csv(const std::vector<ResultRow>& rows,
                             const JoinedColumns* joined = nullptr);

// One field of a CSV line, quoted when it holds a separator, quote or line break.
std::string csv_field(const std::string& text);

// Shortest text that reads back to the same double.
std::string real_text(double value);

// A label cell as the CSV writes it: a number in its shortest form, a text as it is.
std::string label_text(const Cell& cell);

// A column's value as plain text: every digit of a number, "" for none.
std::string value_text(const ResultRow& row, const ResultColumnInfo& column);

}  // namespace sm
