/*
 * Looks up and lists a Table's columns, and converts between cell text and numbers for the readers
 * and for messages.
 */
#include "formats/table.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>

namespace sm {

std::optional<std::size_t> Table::column(std::string_view name) const {
  for (std::size_t i = 0; i < columns.size(); ++i) {
    // Names must match exactly, case included; of duplicate columns the first wins.
    if (columns[i] == name) return i;
  }
  return std::nullopt;
}

std::string Table::column_list() const {
  std::string out;
  for (const std::string& c : columns) out += fmt::format("{}\"{}\"", out.empty() ? "" : ", ", c);
  return out.empty() ? "none" : out;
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
  // The whole field must be used up, so "12 mm" and " 12" are not numbers. from_chars also reads
  // "inf" and "nan", which the last test turns away.
  if (ec != std::errc() || end != last || !std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace sm
