#include "cli/result_output.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "cli/json.h"
#include "results/detail_workbook.h"
#include "results/result_csv.h"

namespace sm::cli {

namespace {

// Widest text of a label cell in the aligned table.
constexpr std::size_t kMaxText = 12;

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

}  // namespace

void print_result_table(std::ostream& out, const std::vector<ResultRow>& rows) {
  // Short headers keep a row within a terminal's width; CSV, JSON and the
  // workbook carry the full names and every digit.
  static const std::array<const char*, 11> kShort = {"Run",     "Obs L",  "Obs R",  "Pred L",
                                                     "Pred R",  "Band L", "Band R", "Class L",
                                                     "Class R", "Min L",  "Min R"};
  // A label file may hold any text: long ones are cut here.
  const auto fit = [](std::string text) {
    if (text.size() > kMaxText) text = text.substr(0, kMaxText - 3) + "...";
    return text;
  };
  std::vector<std::vector<std::string>> cells;
  cells.emplace_back(kShort.begin(), kShort.end());
  for (const ResultRow& r : rows) {
    cells.push_back({std::to_string(r.run), fit(cell_text(r.left_observed)),
                     fit(cell_text(r.right_observed)), r.left_prediction, r.right_prediction,
                     r.left_band, r.right_band, r.left_class, r.right_class,
                     fmt::format("{:.6g}", r.left_min), fmt::format("{:.6g}", r.right_min)});
  }
  std::vector<std::size_t> width(kShort.size(), 0);
  for (const auto& row : cells) {
    for (std::size_t c = 0; c < row.size(); ++c) width[c] = std::max(width[c], row[c].size());
  }
  for (const auto& row : cells) {
    std::string line;
    for (std::size_t c = 0; c < row.size(); ++c) {
      if (c > 0) line += "  ";
      // Numbers to the right, texts to the left.
      line += c == 0 || c >= 9 ? fmt::format("{:>{}}", row[c], width[c])
                               : fmt::format("{:<{}}", row[c], width[c]);
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out << line << '\n';
  }
  out << "Obs: observed, Pred: predicted (x distance below 0), Band: critical band, Class: "
         "classification, Min: minimal x distance\n";
}

void print_result_json(std::ostream& out, const std::string& indicator,
                       const std::vector<ResultRow>& rows) {
  out << "{";
  key(out, "indicator");
  write_json_string(out, indicator);
  out << ", ";
  key(out, "rows");
  out << "[";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const ResultRow& r = rows[i];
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
    out << "}";
  }
  out << (rows.empty() ? "], " : "\n], ");
  key(out, "summary");
  const auto [lp, lr] = calculate_precision_recall(rows, Side::Left);
  const auto [rp, rr] = calculate_precision_recall(rows, Side::Right);
  const double values[] = {lp, lr, rp, rr};
  out << "{";
  for (std::size_t k = 0; k < 4; ++k) {
    if (k > 0) out << ", ";
    key(out, kSummaryColumns[k]);
    write_json_number(out, values[k]);
  }
  out << "}}\n";
}

}  // namespace sm::cli
