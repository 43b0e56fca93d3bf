// Tables of cells that are missing, a number or a text, as read from label
// and pretensioning-time files and as written to the detail workbook.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace sm {

using Cell = std::variant<std::monostate, double, std::string>;

inline bool is_missing(const Cell& c) { return std::holds_alternative<std::monostate>(c); }
inline const std::string* text_of(const Cell& c) { return std::get_if<std::string>(&c); }
inline const double* number_of(const Cell& c) { return std::get_if<double>(&c); }

// Cells a table read from a file may have: far beyond a table of hundreds of
// runs, and a few hundred megabytes at most.
inline constexpr std::size_t kMaxTableCells = 10'000'000;

// A header row and data rows; rows are padded to the header's width. Texts
// are UTF-8.
struct Table {
  std::vector<std::string> columns;
  std::vector<std::vector<Cell>> rows;
  // How the file was read where that was a guess (its encoding).
  std::vector<std::string> warnings;

  // Index of a column, or nothing.
  std::optional<std::size_t> column(std::string_view name) const;
  // The column names for a message: "\"a\", \"b\"", each cut to a sensible
  // length and the list after the first few.
  std::string column_list() const;
  // A value error naming `file` and the column when two columns of one name
  // (not empty) are found.
  void require_distinct_columns(const std::string& file) const;
};

// Text of a cell for messages and plain output.
std::string cell_text(const Cell& c);

// Parses a whole field as a finite number, locale-free; nothing otherwise.
std::optional<double> parse_number(std::string_view text);

}  // namespace sm
