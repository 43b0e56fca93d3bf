// The result table as JSON: what `--format json` prints and a report embeds.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "results/result_row.h"

namespace sm {

// {"indicator": NAME, "rows": [{column: value, ...}], "summary": {...}}; numbers
// with 17 significant digits, missing labels and empty texts as null.
// Joined columns (when given) follow in each row.
void write_result_json(std::ostream& out, const std::string& indicator,
                       const std::vector<ResultRow>& rows, const JoinedColumns* joined = nullptr);

}  // namespace sm
