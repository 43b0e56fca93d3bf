/*
 * Looks up and checks a table's column names and converts between cells and text. parse_number
 * decides what counts as a number in a field, and cell_text turns a cell back into text.
 */
#include "formats/table.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <map>

#include "base/errors.h"
#include "base/utf8.h"

namespace sm {

// With repeated names the first column is found.
std::optional<std::size_t> Table::column(std::string_view name) const {
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (columns[i] == name) return i;
  }
  return std::nullopt;
}

std::string Table::column_list() const {
  // At most 20 names are listed; 23 columns end in " and 3 more".
  constexpr std::size_t kListed = 20, kChars = 40;
  std::string out;
  for (std::size_t i = 0; i < columns.size() && i < kListed; ++i)
    out += fmt::format("{}\"{}\"", i == 0 ? "" : ", ", message_text(columns[i], kChars));
  if (columns.size() > kListed) out += fmt::format(" and {} more", columns.size() - kListed);
  return out.empty() ? "none" : out;
}

void Table::require_distinct_columns(const std::string& file) const {
  std::map<std::string_view, std::size_t> seen;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (columns[i].empty()) continue;
    // A repeated name leaves the first entry in place, so the message can give both positions,
    // counted from one.
    const auto [it, first] = seen.emplace(columns[i], i);
    if (!first)
      throw ValueError(fmt::format(
          "{} has two columns \"{}\" (columns {} and {}): each column's name must be its own.",
          file, message_text(columns[i]), it->second + 1, i + 1));
  }
}

std::string cell_text(const Cell& c) {
  if (const auto* t = text_of(c)) return *t;
  if (const auto* n = number_of(c)) return fmt::format("{}", *n);
  return "";
}

std::optional<double> parse_number(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  if (*first == '+') ++first;  // from_chars takes no plus sign
  double value = 0;
  const auto [end, ec] = std::from_chars(first, last, value);
  // Leftover characters refuse "1,5" and "12 "; isfinite refuses "inf" and "nan", which from_chars
  // would accept.
  if (ec != std::errc() || end != last || !std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace sm
