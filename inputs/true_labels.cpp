/*
 * Builds label tables from a file, from a list of runs or from typed texts, and finds rows and
 * cells in them. All three builders keep the run keys apart from the label cells, with keys[i]
 * belonging to rows[i] and each row's cells in the order of the columns. Callers usually need both
 * lookups in turn: row_of gives the index that cell then takes.
 */
#include "inputs/true_labels.h"

#include <fmt/format.h>

#include "base/errors.h"
#include "formats/tabular_input.h"

namespace sm {

std::size_t LabelTable::row_of(std::int64_t run) const {
  std::size_t found = rows.size();
  int matches = 0;
  // Goes through all keys even after a match, so the error can say how many rows the run has. A
  // key that is not a number yields a null pointer and is passed over.
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const double* k = number_of(keys[i]);
    if (k != nullptr && *k == static_cast<double>(run)) {
      if (matches++ == 0) found = i;
    }
  }
  if (matches == 0)
    throw LookupError(fmt::format("Run {} has no row in the true-label table.", run));
  if (matches > 1) {
    throw ValueError(
        fmt::format("Run {} has {} rows in the true-label table; one is expected.", run, matches));
  }
  return found;
}

// The row index is not checked and must be below rows.size(), as one from row_of is. The reference
// points into the table and ends with it.
const Cell& LabelTable::cell(std::size_t row, std::string_view column) const {
  for (std::size_t c = 0; c < columns.size(); ++c) {
    if (columns[c] == column) return rows[row][c];
  }
  throw LookupError(fmt::format("The true-label table has no column \"{}\"; its columns are {}.",
                                column, Table{columns, {}, {}}.column_list()));
}

// A table without rows has no complete row, so the answer is false.
bool LabelTable::has_complete_row() const {
  for (const auto& row : rows) {
    bool complete = true;
    for (const Cell& c : row) complete = complete && !is_missing(c);
    if (complete) return true;
  }
  return false;
}

LabelTable LabelTable::from_file(const std::string& path, const std::atomic<bool>* cancel) {
  Table t = load_tabular_input(path, cancel);
  t.require_distinct_columns(path);
  const auto key = t.column("Simulation run");
  if (!key) {
    throw LookupError(fmt::format("{} has no column \"Simulation run\"; its columns are {}.", path,
                                  t.column_list()));
  }
  LabelTable out;
  out.warnings = std::move(t.warnings);
  for (std::size_t c = 0; c < t.columns.size(); ++c) {
    if (c != *key) out.columns.push_back(t.columns[c]);
  }
  for (auto& row : t.rows) {
    // The key is copied before its cell is erased. With columns A, Simulation run, B the key index
    // is 1, and a row a, 7, b becomes key 7 and cells a, b, in line with the columns A, B.
    out.keys.push_back(row[*key]);
    row.erase(row.begin() + static_cast<std::ptrdiff_t>(*key));
    out.rows.push_back(std::move(row));
  }
  return out;
}

LabelTable LabelTable::empty_for(const std::vector<std::int64_t>& runs) {
  LabelTable out;
  out.columns = {kLeftLabelColumn, kRightLabelColumn, "Overall Submarining Tendency"};
  for (const std::int64_t r : runs) {
    out.keys.emplace_back(static_cast<double>(r));
    out.rows.emplace_back(out.columns.size());
  }
  return out;
}

// Needs a label pair for every run, matched by position; any text other than "1" and "0" is kept
// as typed.
LabelTable LabelTable::typed(const std::vector<std::int64_t>& runs,
                             const std::vector<std::pair<std::string, std::string>>& labels) {
  const auto convert = [](const std::string& s) -> Cell {
    if (s == "1") return std::string("Yes");
    if (s == "0") return std::string("No");
    return s;
  };
  LabelTable out;
  out.columns = {kLeftLabelColumn, kRightLabelColumn};
  for (std::size_t i = 0; i < runs.size(); ++i) {
    out.keys.emplace_back(static_cast<double>(runs[i]));
    out.rows.push_back({convert(labels[i].first), convert(labels[i].second)});
  }
  return out;
}

}  // namespace sm
