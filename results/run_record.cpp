/*
 * Copies the result row out of each record, without its histories and warnings.
 */
#include "results/run_record.h"

namespace sm {

std::vector<ResultRow> rows_of(const std::vector<RunRecord>& records) {
  std::vector<ResultRow> rows;
  rows.reserve(records.size());
  for (const RunRecord& r : records) rows.push_back(r.row);
  return rows;
}

}  // namespace sm
