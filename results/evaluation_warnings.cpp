/*
 * Copies the warnings of all records in order, then scans both observed labels of each run and
 * sums up the unusable ones in a single closing line.
 */
#include "results/evaluation_warnings.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <cstdint>

namespace sm {

std::vector<std::string> evaluation_warnings(const std::vector<RunRecord>& records) {
  std::vector<std::string> out;
  for (const RunRecord& r : records) out.insert(out.end(), r.warnings.begin(), r.warnings.end());
  int odd = 0;
  std::vector<std::int64_t> runs;
  for (const RunRecord& r : records) {
    bool seen = false;
    for (const Cell* c : {&r.row.left_observed, &r.row.right_observed}) {
      if (is_missing(*c)) continue;
      const std::string* t = text_of(*c);
      // The comparison is exact, so "yes" counts as odd, and so does a number, for which text_of
      // gives null.
      if (t != nullptr && (t->empty() || *t == "Yes" || *t == "No")) continue;
      ++odd;
      seen = true;
    }
    // Cells and runs are counted apart: two odd cells in run 3 give "2 label cells" but list run 3
    // once.
    if (seen) runs.push_back(r.row.run);
  }
  if (odd > 0) {
    out.push_back(fmt::format(
        "{} label cell{} other than \"Yes\", \"No\" and empty count{} as not given (run{} {})", odd,
        odd == 1 ? "" : "s", odd == 1 ? "s" : "", runs.size() == 1 ? "" : "s",
        fmt::join(runs, ", ")));
  }
  return out;
}

}  // namespace sm
