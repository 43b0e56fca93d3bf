/*
 * Reads a table of parameter ranges with optional step sizes, and matches it against the
 * parameters of another table. Reading checks each row by itself and refuses repeated names;
 * matching then requires the two sets of names to agree in both directions. The first problem
 * found throws with the path in its message, so a returned list is complete.
 */
#include "inputs/bounds_table.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "base/errors.h"
#include "base/utf8.h"
#include "formats/tabular_input.h"

namespace sm {

namespace {

// Accepts a number cell or text that parses as a number. An infinite or NaN number cell yields
// nothing, just as a blank one does.
std::optional<double> number(const Cell& cell) {
  if (const double* n = number_of(cell))
    return std::isfinite(*n) ? std::optional(*n) : std::nullopt;
  if (const std::string* t = text_of(cell)) return parse_number(*t);
  return std::nullopt;
}

}  // namespace

std::vector<ParameterBound> read_bounds_table(const std::string& path) {
  const Table t = load_tabular_input(path);
  t.require_distinct_columns(path);
  // For the columns that must exist. "Step" is looked up directly instead, because a table may do
  // without it.
  const auto column = [&](const char* name) {
    const auto c = t.column(name);
    if (!c)
      throw LookupError(
          fmt::format("{} has no column \"{}\"; its columns are {}.", path, name, t.column_list()));
    return *c;
  };
  const std::size_t name = column("Parameter"), low = column("Min"), high = column("Max");
  const std::optional<std::size_t> step = t.column("Step");
  std::vector<ParameterBound> out;
  std::set<std::string> seen;
  for (std::size_t r = 0; r < t.rows.size(); ++r) {
    const auto& row = t.rows[r];
    bool blank = true;
    // A row counts as blank only if all its cells are missing; one with bounds but no name goes on
    // to the error below.
    for (const Cell& cell : row) blank = blank && is_missing(cell);
    if (blank) continue;
    ParameterBound b;
    b.parameter = cell_text(row[name]);
    const std::string shown = message_text(b.parameter);
    // r counts data rows from 0, while the message counts from 1 with the header as row 1, so r =
    // 0 is reported as row 2.
    if (b.parameter.empty())
      throw ValueError(fmt::format("{}: row {} names no parameter.", path, r + 2));
    // insert reports false for a name already seen. The raw name is compared, and `shown` serves
    // the messages only.
    if (!seen.insert(b.parameter).second)
      throw ValueError(fmt::format("{}: the parameter \"{}\" has more than one row.", path, shown));
    const auto bound = [&](std::size_t c, const char* what) {
      const auto v = number(row[c]);
      if (!v)
        throw ValueError(fmt::format("{}: the {} of \"{}\" is no number (\"{}\").", path, what,
                                     shown, message_text(cell_text(row[c]))));
      return *v;
    };
    b.min = bound(low, "Min");
    b.max = bound(high, "Max");
    // Equal bounds are refused as well, and the negated form also catches NaN, for which every
    // comparison is false.
    if (!(b.min < b.max))
      throw ValueError(fmt::format("{}: the Min of \"{}\" ({}) is not below its Max ({}).", path,
                                   shown, b.min, b.max));
    // A blank Step cell leaves the step unset rather than failing.
    if (step && !is_missing(row[*step])) {
      b.step = bound(*step, "Step");
      // With Min 0 and Max 10 a step of 10 is accepted, while 0 and 10.5 are refused.
      if (!(*b.step > 0) || *b.step > b.max - b.min)
        throw ValueError(
            fmt::format("{}: the Step of \"{}\" ({}) is not above 0 and within its range.", path,
                        shown, *b.step));
    }
    out.push_back(std::move(b));
  }
  return out;
}

std::vector<ParameterBound> bounds_of(const std::vector<ParameterBound>& table,
                                      const std::vector<std::string>& parameters,
                                      const std::string& path) {
  // Names unknown to the parameter table are refused first, so a misspelt name is reported as such
  // and not as missing bounds.
  const std::set<std::string> known(parameters.begin(), parameters.end());
  for (const ParameterBound& b : table)
    if (!known.contains(b.parameter))
      throw ValueError(fmt::format("{}: \"{}\" is no parameter of the parameter table.", path,
                                   message_text(b.parameter)));
  std::vector<ParameterBound> out;
  // The result follows the order of `parameters`, not of the table: for parameters {b, a} the
  // bounds of b come first, wherever its row stands.
  for (const std::string& p : parameters) {
    const auto it = std::find_if(table.begin(), table.end(),
                                 [&p](const ParameterBound& b) { return b.parameter == p; });
    if (it == table.end())
      throw ValueError(
          fmt::format("{} has no bounds for the parameter \"{}\".", path, message_text(p)));
    out.push_back(*it);
  }
  return out;
}

}  // namespace sm
