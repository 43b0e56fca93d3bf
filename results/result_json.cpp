/*
 * Streams the result table as one JSON object: the indicator, an array of row objects and the
 * summary. Punctuation is written by hand around the helpers for keys, cells and texts, so the
 * order of the calls is the syntax. Values are paired with their names by index into
 * kResultColumns and kSummaryColumns, and precision and recall are computed from the same rows.
 */
#include "results/result_json.h"

#include "formats/json_writer.h"
#include "results/detail_workbook.h"
#include "results/result_csv.h"

namespace sm {

namespace {

void write_text_or_null(std::ostream& out, const std::string& text) {
  if (text.empty()) {
    out << "null";
  } else {
    write_json_string(out, text);
  }
}

// A number stays a JSON number. An empty text and a cell with neither number nor text both become
// null, so the output does not tell them apart.
void write_cell(std::ostream& out, const Cell& cell) {
  if (const double* n = number_of(cell)) {
    write_json_number(out, *n);
  } else if (const std::string* t = text_of(cell)) {
    write_text_or_null(out, *t);
  } else {
    out << "null";
  }
}

void key(std::ostream& out, const char* name) {
  write_json_string(out, name);
  out << ": ";
}

}  // namespace

void write_result_json(std::ostream& out, const std::string& indicator,
                       const std::vector<ResultRow>& rows, const JoinedColumns* joined) {
  out << "{";
  key(out, "indicator");
  write_json_string(out, indicator);
  out << ", ";
  key(out, "rows");
  out << "[";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const ResultRow& r = rows[i];
    // The comma goes in front of each row but the first, so none is left behind the last.
    out << (i == 0 ? "\n  {" : ",\n  {");
    key(out, kResultColumns[0]);
    write_json_number(out, r.run);
    const std::pair<const Cell*, std::size_t> labels[] = {{&r.left_observed, 1},
                                                          {&r.right_observed, 2}};
    for (const auto& [cell, column] : labels) {
      out << ", ";
      key(out, kResultColumns[column]);
      write_cell(out, *cell);
    }
    // Must stay in the order of columns 3 to 8: t = 0 is written under column 3, the left
    // prediction, and t = 5 under column 8, the right class.
    const std::string* texts[] = {&r.left_prediction, &r.right_prediction, &r.left_band,
                                  &r.right_band,      &r.left_class,       &r.right_class};
    for (std::size_t t = 0; t < 6; ++t) {
      out << ", ";
      key(out, kResultColumns[3 + t]);
      write_text_or_null(out, *texts[t]);
    }
    out << ", ";
    key(out, kResultColumns[9]);
    write_json_number(out, r.left_min);
    out << ", ";
    key(out, kResultColumns[10]);
    write_json_number(out, r.right_min);
    // Cells are indexed by the position of their name, so each joined row needs at least as many
    // cells as there are names.
    if (joined != nullptr && i < joined->cells.size()) {
      for (std::size_t c = 0; c < joined->names.size(); ++c) {
        out << ", ";
        write_json_string(out, joined->names[c]);
        out << ": ";
        write_cell(out, joined->cells[i][c]);
      }
    }
    out << "}";
  }
  // The line break before the bracket is left out for an empty table, which gives "rows": [].
  out << (rows.empty() ? "], " : "\n], ");
  key(out, "summary");
  const auto [lp, lr] = calculate_precision_recall(rows, Side::Left);
  const auto [rp, rr] = calculate_precision_recall(rows, Side::Right);
  // In the order of kSummaryColumns: precision before recall, left before right.
  const double values[] = {lp, lr, rp, rr};
  out << "{";
  for (std::size_t k = 0; k < 4; ++k) {
    if (k > 0) out << ", ";
    key(out, kSummaryColumns[k]);
    write_json_number(out, values[k]);
  }
  out << "}}\n";
}

}  // namespace sm
