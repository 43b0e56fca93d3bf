/*
 * Turns the warnings of all runs into lines to show, folding large groups into one.
 * evaluation_warnings joins the runs' warnings, has warning_lines fold them, and then adds at most
 * one line of its own about label cells it cannot read.
 */
#include "results/evaluation_warnings.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <cstdint>
#include <map>
#include <set>

#include "base/short_list.h"

namespace sm {

std::vector<std::string> warning_lines(const std::vector<RunWarning>& warnings) {
  // Gathered in a pass of its own, because the first warning of a group must already know how
  // large the group gets: 3 are told singly, 4 become one line.
  std::map<std::string, std::vector<std::string>> items;  // by group
  for (const RunWarning& w : warnings) items[w.group].push_back(w.item);
  std::vector<std::string> out;
  std::set<std::string> told;
  for (const RunWarning& w : warnings) {
    const std::vector<std::string>& group = items[w.group];
    if (group.size() <= kWarningsOneByOne) {
      // The insert succeeds once per group, which puts the line where its first warning stood and
      // drops the rest.
      out.push_back(w.text);
    } else if (told.insert(w.group).second) {
      out.push_back(
          fmt::format("{} runs {}: {}", count_text(group.size()), w.group, short_list(group)));
    }
  }
  return out;
}

std::vector<std::string> evaluation_warnings(const std::vector<RunRecord>& records) {
  std::vector<RunWarning> all;
  for (const RunRecord& r : records) all.insert(all.end(), r.warnings.begin(), r.warnings.end());
  std::vector<std::string> out = warning_lines(all);
  int odd = 0;
  std::vector<std::int64_t> runs;
  for (const RunRecord& r : records) {
    bool seen = false;
    for (const Cell* c : {&r.row.left_observed, &r.row.right_observed}) {
      if (is_missing(*c)) continue;
      // A number has no text and so counts as odd.
      const std::string* t = text_of(*c);
      if (t != nullptr && (t->empty() || observed_label(*c) != Observed::None)) continue;
      ++odd;
      seen = true;
    }
    // Cells and runs are counted apart: odd labels on both sides of run 7 give two cells but list
    // the run once.
    if (seen) runs.push_back(r.row.run);
  }
  if (odd > 0) {
    out.push_back(fmt::format(
        "{} label cell{} other than \"Yes\", \"No\" and empty count{} as not given (run{} {})",
        count_text(static_cast<std::size_t>(odd)), odd == 1 ? "" : "s", odd == 1 ? "s" : "",
        runs.size() == 1 ? "" : "s", short_list(runs)));
  }
  return out;
}

}  // namespace sm
