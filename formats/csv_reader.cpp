/*
 * Decodes the whole file to UTF-8 and feeds it in pieces to libcsv, whose callbacks sort the
 * fields into typed cells and gather them as records in a Collector. read_csv then takes the first
 * record as the column names and moves the others into rows of that width. The cell limit is
 * tested after each piece, after the parser is finished and before the rows are padded.
 */
#include "formats/csv_reader.h"

#include <csv.h>
#include <fmt/format.h>

#include <algorithm>

#include "base/errors.h"
#include "base/read_input.h"
#include "formats/table_text.h"

namespace sm {

namespace {

// The state shared by both callbacks: `current` is the record being parsed, moved to `records` at
// its end, and `cells` also counts the fields dropped past the limit.
struct Collector {
  std::vector<std::vector<Cell>> records;
  std::vector<Cell> current;
  std::size_t cells = 0;
};

void on_field(void* data, std::size_t size, void* user) {
  auto* c = static_cast<Collector*>(user);
  // Past the limit nothing more is kept; the table is refused after the chunk.
  if (++c->cells > kMaxTableCells) return;
  const std::string_view text(data == nullptr ? "" : static_cast<const char*>(data), size);
  // An empty field becomes a missing cell, one that is wholly a finite number a double, anything
  // else text; "1.5" is a number, "1.5 mm" a text.
  if (text.empty()) {
    c->current.emplace_back(std::monostate{});
  } else if (const auto n = parse_number(text)) {
    c->current.emplace_back(*n);
  } else {
    c->current.emplace_back(std::string(text));
  }
}

void on_record(int, void* user) {
  auto* c = static_cast<Collector*>(user);
  c->records.push_back(std::move(c->current));
  // A moved-from vector has no specified content, so it is emptied before the next record.
  c->current.clear();
}

// Parsed a piece at a time, so that a cancel is answered within a piece.
constexpr std::size_t kPieceBytes = std::size_t{1} << 20;

}  // namespace

Table read_csv(const std::string& file_path, const std::atomic<bool>* cancel) {
  TableText text = decode_table_text(
      read_input(file_path, kMaxTableBytes, "label or parameter table", cancel), file_path);
  const std::string& bytes = text.utf8;
  csv_parser parser{};
  // CSV_STRICT makes csv_parse stop at a misplaced quote and CSV_STRICT_FINI makes csv_fini fail
  // on an unclosed one; both error messages below rely on this.
  if (csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI | CSV_APPEND_NULL) != 0) {
    throw IOError("cannot set up the CSV reader");
  }
  // Spreadsheets in comma-decimal locales separate fields with ";": a header
  // line without a comma but with semicolons says so.
  const std::string_view header(bytes.data(), std::min(bytes.find('\n'), bytes.size()));
  // A header "a;b" switches to semicolons, while "a;b,c" stays with commas.
  if (header.find(',') == std::string_view::npos && header.find(';') != std::string_view::npos)
    csv_set_delim(&parser, ';');
  Collector c;
  // Frees the parser on every way out, the exceptions below included.
  struct Free {
    csv_parser* p;
    ~Free() { csv_free(p); }
  } free_parser{&parser};
  const auto too_many = [&] {
    if (c.cells > kMaxTableCells)
      throw FormatError(fmt::format("{} has more than {} cells, too many for a table", file_path,
                                    kMaxTableCells));
  };
  for (std::size_t at = 0; at < bytes.size(); at += kPieceBytes) {
    if (cancel != nullptr && cancel->load()) throw Cancelled("Evaluation cancelled.");
    const std::size_t piece = std::min(kPieceBytes, bytes.size() - at);
    const std::size_t done = csv_parse(&parser, bytes.data() + at, piece, on_field, on_record, &c);
    too_many();
    if (done != piece) {
      // The reader stops at the byte it cannot take: say on which line.
      const auto end = bytes.begin() + static_cast<std::ptrdiff_t>(at + done);
      const auto line = 1 + std::count(bytes.begin(), end, '\n');
      throw FormatError(fmt::format(
          "{} is not valid CSV: line {} has a quote inside a field that does not start with one, "
          "or text after a closing quote",
          file_path, line));
    }
  }
  // Finishing delivers a last record that has no newline after it, so the cell count is tested
  // once more.
  const bool closed = csv_fini(&parser, on_field, on_record, &c) == 0;
  too_many();
  if (!closed)
    throw FormatError(
        fmt::format("{} is not valid CSV: a quoted field is not closed at its end", file_path));
  Table table;
  if (text.warning) table.warnings.push_back(*text.warning);
  if (c.records.empty()) throw FormatError(fmt::format("{} has no header row", file_path));
  for (const Cell& h : c.records.front()) table.columns.push_back(cell_text(h));
  // Rows are padded to the header's width.
  const std::size_t rows = c.records.size() - 1;
  // Dividing the limit instead of multiplying cannot overflow, and the test of rows keeps the
  // divisor from being zero.
  if (rows > 0 && table.columns.size() > kMaxTableCells / rows)
    throw FormatError(fmt::format("{}: {} rows of {} columns are too large for a table", file_path,
                                  rows, table.columns.size()));
  for (std::size_t i = 1; i < c.records.size(); ++i) {
    auto& row = c.records[i];
    if (row.size() > table.columns.size()) {
      throw FormatError(fmt::format("{}: line {} has {} fields, the header {}", file_path, i + 1,
                                    row.size(), table.columns.size()));
    }
    // The added cells are default-constructed and therefore missing.
    row.resize(table.columns.size());
    table.rows.push_back(std::move(row));
  }
  return table;
}

}  // namespace sm
