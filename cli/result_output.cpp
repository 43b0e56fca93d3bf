/*
 * Prints evaluation results to a stream in three forms: an aligned text table, a JSON array and a
 * joined CSV table. The text table is built from ResultRow values by way of result_columns() and
 * result_value(), in two passes: all cells first, then the padded lines. The other two take whole
 * evaluations and leave the formatting to write_result_json and result_table_csv, adding only what
 * joins several results. No state is kept between calls.
 */
#include "cli/result_output.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "results/detail_workbook.h"
#include "results/result_columns.h"
#include "results/result_csv.h"
#include "results/result_json.h"

namespace sm::cli {

namespace {

// Widest text of a label cell in the aligned table.
constexpr std::size_t kMaxText = 12;

}  // namespace

void print_result_table(std::ostream& out, const std::vector<ResultRow>& rows) {
  // Short headers keep a row within a terminal's width; CSV, JSON and the
  // workbook carry the full names and every digit.
  const std::vector<ResultColumnInfo>& columns = result_columns();
  // A label file may hold any text: long ones are cut here.
  const auto fit = [](std::string text) {
    // A text of 12 characters stays whole; one of 13 becomes its first 9 and three dots, so a
    // label never exceeds kMaxText.
    if (text.size() > kMaxText) text = text.substr(0, kMaxText - 3) + "...";
    return text;
  };
  // Every cell is made before the first line is printed, as a width is known only when its whole
  // column is. Row 0 holds the headers, so they count for the widths too.
  std::vector<std::vector<std::string>> cells;
  cells.emplace_back();
  for (const ResultColumnInfo& c : columns) cells.back().emplace_back(c.short_header);
  for (const ResultRow& r : rows) {
    std::vector<std::string> line;
    for (const ResultColumnInfo& c : columns) {
      const ResultValue v = result_value(r, c.id);
      switch (c.kind) {
        case ColumnKind::RunNumber:
          line.push_back(std::to_string(v.run));
          break;
        case ColumnKind::Label:
          line.push_back(fit(cell_text(*v.label)));
          break;
        case ColumnKind::Word:
          line.emplace_back(v.word);
          break;
        case ColumnKind::Distance:
          line.push_back(fmt::format("{:.6g}", v.distance));
          break;
      }
    }
    cells.push_back(std::move(line));
  }
  std::vector<std::size_t> width(columns.size(), 0);
  for (const auto& row : cells) {
    for (std::size_t c = 0; c < row.size(); ++c) width[c] = std::max(width[c], row[c].size());
  }
  for (const auto& row : cells) {
    std::string line;
    for (std::size_t c = 0; c < row.size(); ++c) {
      if (c > 0) line += "  ";
      // Numbers to the right, texts to the left.
      line += is_numeric(columns[c].kind) ? fmt::format("{:>{}}", row[c], width[c])
                                          : fmt::format("{:<{}}", row[c], width[c]);
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out << line << '\n';
  }
  out << "Obs: observed, Pred: predicted (x distance below 0), Band: critical band, Class: "
         "classification, Min: minimal x distance\n";
}

void print_result_jsons(std::ostream& out, const std::vector<Evaluation>& evaluations) {
  out << "[";
  for (std::size_t k = 0; k < evaluations.size(); ++k) {
    // The separator goes before each object but the first, so an empty list still gives a valid
    // array, "[]".
    out << (k == 0 ? "" : ",\n");
    const JoinedColumns columns = design_columns(evaluations[k]);
    write_result_json(out, evaluations[k].indicator_name, evaluations[k].rows, &columns);
  }
  out << "]\n";
}

void print_result_tables_csv(std::ostream& out, const std::vector<Evaluation>& evaluations) {
  for (std::size_t k = 0; k < evaluations.size(); ++k) {
    const JoinedColumns columns = design_columns(evaluations[k]);
    const std::string table = result_table_csv(evaluations[k].rows, &columns);
    std::size_t line = 0;
    // Cuts the finished table into lines to put the name before each. This relies on every line,
    // the last one too, ending in a line feed.
    for (std::size_t at = 0; at < table.size(); ++line) {
      const std::size_t end = table.find('\n', at);
      // The header once, with "Indicator" first.
      if (line == 0) {
        // The first table's header stands for all, so the evaluations need the same columns.
        if (k == 0) out << "Indicator," << table.substr(at, end + 1 - at);
      } else {
        out << csv_field(evaluations[k].indicator_name) << "," << table.substr(at, end + 1 - at);
      }
      at = end + 1;
    }
  }
}

}  // namespace sm::cli
