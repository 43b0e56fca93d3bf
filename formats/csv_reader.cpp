/*
 * Turns the bytes of a delimited text file into a Table. read_csv loads the file whole, settles
 * the delimiter from the header line and feeds the bytes to libcsv, whose callbacks share one
 * Collector: on_field appends a typed cell to the open record and on_record closes it. Only after
 * parsing has succeeded is the first record taken as the column names and the others fitted to
 * that width.
 */
#include "formats/csv_reader.h"

#include <csv.h>
#include <fmt/format.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "base/errors.h"

namespace sm {

namespace {

struct Collector {
  std::vector<std::vector<Cell>> records;
  std::vector<Cell> current;
};

// The callback is not told whether a field was quoted, so a quoted 12 becomes a number too. An
// empty field becomes a missing cell, not an empty text.
void on_field(void* data, std::size_t size, void* user) {
  auto* c = static_cast<Collector*>(user);
  const std::string_view text(data == nullptr ? "" : static_cast<const char*>(data), size);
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
  // A moved-from vector has no specified content, so it is emptied before the next record's fields
  // arrive.
  c->current.clear();
}

std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw FileNotFoundError(fmt::format("No such file or directory: '{}'", path));
  std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) throw IOError(fmt::format("cannot read {}", path));
  return bytes;
}

}  // namespace

Table read_csv(const std::string& file_path) {
  std::string bytes = read_all(file_path);
  if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) bytes.erase(0, 3);  // UTF-8 byte-order mark
  csv_parser parser{};
  if (csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI | CSV_APPEND_NULL) != 0) {
    throw IOError("cannot set up the CSV reader");
  }
  // Spreadsheets in comma-decimal locales separate fields with ";": a header
  // line without a comma but with semicolons says so.
  const std::string_view header(bytes.data(), std::min(bytes.find('\n'), bytes.size()));
  if (header.find(',') == std::string_view::npos && header.find(';') != std::string_view::npos)
    csv_set_delim(&parser, ';');
  Collector c;
  const std::size_t done = csv_parse(&parser, bytes.data(), bytes.size(), on_field, on_record, &c);
  // csv_parse stops short of the full size at an error. csv_fini then delivers a last record that
  // has no line end, and in strict mode fails on a quote still open.
  const bool ok = done == bytes.size() && csv_fini(&parser, on_field, on_record, &c) == 0;
  const std::string error = csv_strerror(csv_error(&parser));
  csv_free(&parser);
  if (!ok) throw FormatError(fmt::format("{} is not valid CSV: {}", file_path, error));
  Table table;
  if (c.records.empty()) throw FormatError(fmt::format("{} has no header row", file_path));
  for (const Cell& h : c.records.front()) table.columns.push_back(cell_text(h));
  for (std::size_t i = 1; i < c.records.size(); ++i) {
    auto& row = c.records[i];
    if (row.size() > table.columns.size()) {
      throw FormatError(fmt::format("{}: line {} has {} fields, the header {}", file_path, i + 1,
                                    row.size(), table.columns.size()));
    }
    // Short rows gain missing cells: two fields under a header of four end with two missing ones.
    row.resize(table.columns.size());
    table.rows.push_back(std::move(row));
  }
  return table;
}

}  // namespace sm
