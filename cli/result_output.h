// The result table on standard output: aligned for the eye, CSV, or JSON.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "results/result_row.h"

namespace sm::cli {

// The result table as aligned text within 120 columns: short headers and a
// legend line below; minima with six significant digits.
void print_result_table(std::ostream& out, const std::vector<ResultRow>& rows);

// {"indicator": NAME, "rows": [{column: value, ...}], "summary": {...}}; numbers
// with 17 significant digits, missing labels and empty texts as null.
void print_result_json(std::ostream& out, const std::string& indicator,
                       const std::vector<ResultRow>& rows);

}  // namespace sm::cli
