/*
 * Turns result rows into CSV text. The header, the run lines and the closing summary line pass
 * through one joiner that quotes where needed, and run values are formatted by their column's
 * kind, so the column table decides both order and format. Lines are laid out in three blocks:
 * result columns, summary columns, joined columns.
 */
#include "results/result_csv.h"

#include <fmt/format.h>

#include "results/detail_workbook.h"

namespace sm {

namespace {

std::string line_of(const std::vector<std::string>& fields) {
  std::string line;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) line += ',';
    line += csv_field(fields[i]);
  }
  line += "\n";
  return line;
}

}  // namespace

std::string label_text(const Cell& c) {
  if (const double* n = number_of(c)) return real_text(*n);
  return cell_text(c);
}

// A quote inside a quoted field is doubled: a "b", c becomes "a ""b"", c".
std::string csv_field(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

std::string real_text(double value) { return fmt::format("{}", value); }

std::string value_text(const ResultRow& row, const ResultColumnInfo& column) {
  const ResultValue v = result_value(row, column.id);
  switch (column.kind) {
    case ColumnKind::RunNumber:
      return std::to_string(v.run);
    case ColumnKind::Label:
      return label_text(*v.label);
    case ColumnKind::Word:
      return v.word;
    case ColumnKind::Distance:
      return real_text(v.distance);
  }
  return "";
}

std::string result_table_csv(const std::vector<ResultRow>& rows, const JoinedColumns* joined) {
  std::vector<std::string> header;
  for (const ResultColumnInfo& c : result_columns()) header.emplace_back(c.header);
  const std::size_t summary_at = header.size();
  header.insert(header.end(), kSummaryColumns.begin(), kSummaryColumns.end());
  if (joined != nullptr) header.insert(header.end(), joined->names.begin(), joined->names.end());
  std::string out = line_of(header);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    std::vector<std::string> fields;
    fields.reserve(header.size());
    for (const ResultColumnInfo& c : result_columns()) fields.push_back(value_text(rows[i], c));
    // Adds empty texts for the summary block, so that joined cells land under their own headers:
    // with 12 result columns the summary takes fields 12 to 15 and joined cells start at 16.
    fields.resize(summary_at + kSummaryColumns.size());  // filled on the summary line only
    if (joined != nullptr && i < joined->cells.size())
      for (const Cell& c : joined->cells[i]) fields.push_back(label_text(c));
    out += line_of(fields);
  }
  const auto [lp, lr] = calculate_precision_recall(rows, Side::Left);
  const auto [rp, rr] = calculate_precision_recall(rows, Side::Right);
  std::vector<std::string> summary(header.size());
  summary[0] = "Summary";
  // The order must match kSummaryColumns, since the values are placed by index.
  const double values[] = {lp, lr, rp, rr};
  for (std::size_t k = 0; k < kSummaryColumns.size(); ++k)
    summary[summary_at + k] = real_text(values[k]);
  return out + line_of(summary);
}

}  // namespace sm
