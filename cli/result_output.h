// The result table on standard output: aligned for the eye, CSV, or JSON.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "indicators/evaluation.h"
#include "results/result_row.h"

namespace sm::cli {

// The result table as aligned text within 120 columns: short headers and a
// legend line below; minima with six significant digits.
void print_result_table(std::ostream& out, const std::vector<ResultRow>& rows);

// Several indicators' results: a JSON array of one object each, as
// write_result_json writes it (results/result_json.h); CSV with the indicator's name first in every
// line (its rows, then its "Summary" line).
void print_result_jsons(std::ostream& out, const std::vector<Evaluation>& evaluations);
void print_result_tables_csv(std::ostream& out, const std::vector<Evaluation>& evaluations);

}  // namespace sm::cli
