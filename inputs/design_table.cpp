/*
 * Turns a table of runs into numeric and text columns keyed by run number, then picks out the rows
 * of the runs that were evaluated. Reading takes two passes: the first looks through every row to
 * decide each column's kind, the second converts the cells, because a text cell is an error only
 * in a column of numbers. The join relies on that result and keeps its values and words parallel
 * to the run list it is given. Bad input is thrown as an error, while rows of runs that were not
 * evaluated end up as a single warning.
 */
#include "inputs/design_table.h"

#include <fmt/format.h>

#include <cmath>
#include <set>

#include "base/errors.h"
#include "base/short_list.h"
#include "base/utf8.h"
#include "formats/tabular_input.h"

namespace sm {

namespace {

// A run number: a whole number, as text or as a number.
std::optional<std::int64_t> run_of(const Cell& cell) {
  double v = 0;
  if (const double* n = number_of(cell)) {
    v = *n;
  } else if (const std::string* t = text_of(cell)) {
    const auto parsed = parse_number(*t);
    if (!parsed) return std::nullopt;
    v = *parsed;
  } else {
    return std::nullopt;
  }
  // The limit lies just below 2^53 (about 9.007e15), so every whole double let through is exact
  // and the cast cannot overflow. 3.0 gives 3 and 3.5 is refused; NaN fails the first test, since
  // it equals nothing, and infinity fails the second.
  if (v != std::floor(v) || std::abs(v) > 9e15) return std::nullopt;
  return static_cast<std::int64_t>(v);
}

// A cell as a number: a number, or a text that reads as one.
std::optional<double> number(const Cell& cell) {
  if (const double* n = number_of(cell)) return *n;
  if (const std::string* t = text_of(cell)) return parse_number(*t);
  return std::nullopt;
}

}  // namespace

DesignTable read_design_table(const std::string& path, const std::atomic<bool>* cancel) {
  const Table t = load_tabular_input(path, cancel);
  t.require_distinct_columns(path);
  const auto key = t.column("Simulation run");
  if (!key) {
    throw LookupError(fmt::format("{} has no column \"Simulation run\"; its columns are {}.", path,
                                  t.column_list()));
  }
  DesignTable out;
  out.file = path;
  out.warnings = t.warnings;
  // A column of numbers is a parameter; a column with no number a text; a
  // column without a name and without a value (a separator at the end of
  // the lines) nothing.
  std::vector<std::size_t> parameters, texts;
  for (std::size_t c = 0; c < t.columns.size(); ++c) {
    if (c == *key) continue;
    bool any_number = false, any_value = false;
    // One number anywhere makes the whole column a parameter: cells 1.5, 2 and a word put it among
    // the parameters, and the row with the word is then refused in the second pass.
    for (const auto& row : t.rows) {
      any_number = any_number || number(row[c]).has_value();
      any_value = any_value || !is_missing(row[c]);
    }
    if (t.columns[c].empty()) {
      if (!any_value) continue;
      throw ValueError(fmt::format(
          "{}: column {} has values but no name: name it in the header row, or remove it.", path,
          c + 1));
    }
    (any_number ? parameters : texts).push_back(c);
    (any_number ? out.parameters : out.texts).push_back(t.columns[c]);
  }
  for (const auto& row : t.rows) {
    // The run's own cell counts here too, so a row with values but no run is not skipped as blank;
    // it goes on to the run check and fails there.
    bool blank = true;
    for (const Cell& cell : row) blank = blank && is_missing(cell);
    if (blank) continue;  // an empty line at the end of a sheet
    const auto run = run_of(row[*key]);
    if (!run) {
      throw ValueError(
          fmt::format("{}: the run \"{}\" in column \"Simulation run\" is no whole "
                      "number.",
                      path, message_text(cell_text(row[*key]))));
    }
    DesignTable::Row r;
    // The indices were collected in step with out.parameters, so r.values[i] belongs to
    // out.parameters[i]; the texts below follow the same rule.
    for (const std::size_t c : parameters) {
      const auto v = number(row[c]);
      if (!v) {
        throw ValueError(fmt::format(
            "{}: run {} has {} in column \"{}\", whose other cells are numbers.", path, *run,
            is_missing(row[c]) ? std::string("no value")
                               : fmt::format("the text \"{}\"", message_text(cell_text(row[c]))),
            message_text(t.columns[c])));
      }
      r.values.push_back(*v);
    }
    for (const std::size_t c : texts) r.texts.push_back(cell_text(row[c]));
    // emplace leaves an existing entry alone and reports false, which is how a second row for a
    // run is noticed.
    if (!out.rows.emplace(*run, std::move(r)).second)
      throw ValueError(fmt::format("{}: run {} has more than one row.", path, *run));
  }
  return out;
}

JoinedDesign join_design(const DesignTable& table, const std::vector<std::int64_t>& runs,
                         std::vector<std::string>& warnings) {
  JoinedDesign joined{table.file, table.parameters, table.texts, {}, {}, 0};
  // The map is sorted by run, so its last key is the largest, whether or not that run was
  // evaluated.
  if (!table.rows.empty()) joined.last_run = table.rows.rbegin()->first;
  const std::set<std::int64_t> evaluated(runs.begin(), runs.end());
  // Walks the list and not the set, so the caller's order is kept and a run listed twice gets its
  // row twice; the set only serves the search for unused rows.
  for (const std::int64_t run : runs) {
    const auto it = table.rows.find(run);
    if (it == table.rows.end())
      throw LookupError(
          fmt::format("Run {} has no row in the parameter table {}.", run, table.file));
    joined.values.push_back(it->second.values);
    joined.words.push_back(it->second.texts);
  }
  warnings.insert(warnings.end(), table.warnings.begin(), table.warnings.end());
  std::vector<std::int64_t> unused;
  for (const auto& [run, row] : table.rows)
    if (!evaluated.contains(run)) unused.push_back(run);
  // One line however many: a table of a whole study may hold thousands of other runs.
  if (unused.size() == 1) {
    warnings.push_back(
        fmt::format("the parameter table {} has a row for run {}, which was not evaluated",
                    table.file, unused.front()));
  } else if (!unused.empty()) {
    warnings.push_back(
        fmt::format("the parameter table {} has rows for {} runs that were not evaluated: {}",
                    table.file, count_text(unused.size()), short_list(unused)));
  }
  return joined;
}

}  // namespace sm
