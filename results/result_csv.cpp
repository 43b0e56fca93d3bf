/*
 * Builds the result table as CSV text in memory: a header, a line per row and a summary line, all
 * joined and quoted by the same helper. The column order is fixed by kResultColumns and
 * kSummaryColumns, and the field list of a row and the summary positions must follow it. Precision
 * and recall are computed here from the same rows.
 */
#include "results/result_csv.h"

#include <fmt/format.h>

#include "base/errors.h"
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

std::string label_text(const Cell& c) {
  // A numeric label goes through real_text, so it reads back to the same double; other cells use
  // their plain text.
  if (const double* n = number_of(c)) return real_text(*n);
  return cell_text(c);
}

}  // namespace

std::string csv_field(const std::string& text) {
  // A field without special characters stays as it is. Otherwise it is wrapped in quotes and each
  // inner quote doubled: a"b becomes "a""b".
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

std::string real_text(double value) { return fmt::format("{}", value); }

std::string result_table_csv(const std::vector<ResultRow>& rows, const JoinedColumns* joined) {
  std::vector<std::string> header(kResultColumns.begin(), kResultColumns.end());
  header.insert(header.end(), kSummaryColumns.begin(), kSummaryColumns.end());
  if (joined != nullptr) header.insert(header.end(), joined->names.begin(), joined->names.end());
  std::string out = line_of(header);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const ResultRow& r = rows[i];
    // Eleven values in the order of kResultColumns, then four blanks under the summary columns, so
    // that joined cells start at field 15, below their names.
    std::vector<std::string> fields = {std::to_string(r.run),
                                       label_text(r.left_observed),
                                       label_text(r.right_observed),
                                       r.left_prediction,
                                       r.right_prediction,
                                       r.left_band,
                                       r.right_band,
                                       r.left_class,
                                       r.right_class,
                                       real_text(r.left_min),
                                       real_text(r.right_min),
                                       "",
                                       "",
                                       "",
                                       ""};
    // The size check keeps a row without joined cells from reading past the end.
    if (joined != nullptr && i < joined->cells.size())
      for (const Cell& c : joined->cells[i]) fields.push_back(label_text(c));
    out += line_of(fields);
  }
  const auto [lp, lr] = calculate_precision_recall(rows, Side::Left);
  const auto [rp, rr] = calculate_precision_recall(rows, Side::Right);
  // As wide as the header, so the joined columns stay blank in the summary line. Positions 11 to
  // 14 are the four summary columns, right after the eleven result columns.
  std::vector<std::string> summary(header.size());
  summary[0] = "Summary";
  summary[11] = real_text(lp);
  summary[12] = real_text(lr);
  summary[13] = real_text(rp);
  summary[14] = real_text(rr);
  return out + line_of(summary);
}

}  // namespace sm
