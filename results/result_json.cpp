/*
 * Writes the result table as one JSON object straight to a stream. Each row becomes an object
 * whose members follow the column table, then the joined columns; the summary is computed from the
 * same rows at the end. Separators are written by hand, so a new member must keep to the comma
 * rule of its loop.
 */
#include "results/result_json.h"

#include "formats/json_writer.h"
#include "health/health_json.h"
#include "results/detail_workbook.h"
#include "results/result_columns.h"

namespace sm {

namespace {

// The reader of result files counts on null here: it takes null as the empty choice and refuses an
// empty text.
void write_text_or_null(std::ostream& out, const std::string& text) {
  if (text.empty()) {
    out << "null";
  } else {
    write_json_string(out, text);
  }
}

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

void write_value(std::ostream& out, const ResultRow& row, const ResultColumnInfo& column) {
  const ResultValue v = result_value(row, column.id);
  switch (column.kind) {
    case ColumnKind::RunNumber:
      write_json_number(out, v.run);
      return;
    case ColumnKind::Label:
      // The pointer is null by default, so a column of kind Label needs a case in result_value
      // that sets it.
      write_cell(out, *v.label);
      return;
    case ColumnKind::Word:
      write_text_or_null(out, v.word);
      return;
    case ColumnKind::Distance:
      write_json_number(out, v.distance);
      return;
  }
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
    out << (i == 0 ? "\n  {" : ",\n  {");
    bool first = true;
    for (const ResultColumnInfo& c : result_columns()) {
      if (!first) out << ", ";
      first = false;
      // The health with its reasons and figures, as `health` gives it.
      if (c.id == ResultColumn::Health) {
        // Writes its own keys, so no key() comes before it. `first` is already cleared, which
        // keeps the next comma right.
        write_health_members(out, rows[i].health);
        continue;
      }
      key(out, c.key());
      write_value(out, rows[i], c);
    }
    if (joined != nullptr && i < joined->cells.size()) {
      for (std::size_t c = 0; c < joined->names.size(); ++c) {
        out << ", ";
        write_json_string(out, joined->names[c]);
        out << ": ";
        // Indexed by name, so a row of cells must be at least as long as `names`.
        write_cell(out, joined->cells[i][c]);
      }
    }
    out << "}";
  }
  // Without rows the array closes on the same line, as [].
  out << (rows.empty() ? "], " : "\n], ");
  key(out, "summary");
  const auto [lp, lr] = calculate_precision_recall(rows, Side::Left);
  const auto [rp, rr] = calculate_precision_recall(rows, Side::Right);
  // In the order of kSummaryColumns, which gives the keys by the same index.
  const double values[] = {lp, lr, rp, rr};
  out << "{";
  for (std::size_t k = 0; k < kSummaryColumns.size(); ++k) {
    if (k > 0) out << ", ";
    key(out, kSummaryColumns[k]);
    write_json_number(out, values[k]);
  }
  out << "}}\n";
}

}  // namespace sm
