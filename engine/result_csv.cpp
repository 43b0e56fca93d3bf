/*
 * Turns result rows and plotted curves into CSV text and writes the curves to disk. Lines of the
 * result table pass through line_of, which escapes each field with csv_field; the curve lines hold
 * only numbers and are formatted directly. write_distance_curves takes its data from the
 * superplot, so rows, cells and notes must share one order, and its files appear under their final
 * names through a single commit.
 */
#include "engine/result_csv.h"

#include <fmt/format.h>

#include <filesystem>
#include <set>

#include "base/errors.h"
#include "base/output_transaction.h"
#include "base/write_all.h"
#include "engine/detail_workbook.h"

namespace sm {

namespace {

namespace fs = std::filesystem;

std::string line_of(const std::vector<std::string>& fields) {
  std::string line;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) line += ',';
    line += csv_field(fields[i]);
  }
  line += "\n";
  return line;
}

// Numeric labels take the same number format as the distances; other cells use their own text.
std::string label_text(const Cell& c) {
  if (const double* n = number_of(c)) return real_text(*n);
  return cell_text(c);
}

}  // namespace

std::string csv_field(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (const char c : text) {
    // Quotes inside a quoted field are doubled: a"b becomes "a""b".
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

std::string real_text(double value) { return fmt::format("{}", value); }

std::string result_table_csv(const std::vector<ResultRow>& rows) {
  std::vector<std::string> header(kResultColumns.begin(), kResultColumns.end());
  header.insert(header.end(), kSummaryColumns.begin(), kSummaryColumns.end());
  std::string out = line_of(header);
  for (const ResultRow& r : rows) {
    // The four empty fields stand under the summary columns, keeping each line at the header's 15
    // fields.
    out +=
        line_of({std::to_string(r.run), label_text(r.left_observed), label_text(r.right_observed),
                 r.left_prediction, r.right_prediction, r.left_band, r.right_band, r.left_class,
                 r.right_class, real_text(r.left_min), real_text(r.right_min), "", "", "", ""});
  }
  const auto [lp, lr] = calculate_precision_recall(rows, Side::Left);
  const auto [rp, rr] = calculate_precision_recall(rows, Side::Right);
  std::vector<std::string> summary(header.size());
  summary[0] = "Summary";
  // The eleven result columns take indices 0 to 10, so the summary columns start at 11. A change
  // to kResultColumns has to move these indices and the fields above.
  summary[11] = real_text(lp);
  summary[12] = real_text(lr);
  summary[13] = real_text(rp);
  summary[14] = real_text(rr);
  return out + line_of(summary);
}

std::string distance_curves_name(std::int64_t run) {
  return fmt::format("run_{}_distances.csv", run);
}

std::string distance_curves_csv(const Line& left, const Line& right, const RunNotes* notes) {
  // Node columns appear only if both sides have one node per time step; otherwise both are
  // dropped, so the two lists can be indexed by k below.
  const bool with_nodes = notes != nullptr && notes->left_nodes.size() == left.x.size() &&
                          notes->right_nodes.size() == right.x.size();
  std::string text = with_nodes ? "time,left,right,left_node,right_node\n" : "time,left,right\n";
  // Times come from the left curve, and the shorter of the two curves sets the length.
  for (std::size_t k = 0; k < left.x.size() && k < right.y.size(); ++k) {
    text += fmt::format("{},{},{}", left.x[k], left.y[k], right.y[k]);
    if (with_nodes) text += fmt::format(",{},{}", notes->left_nodes[k], notes->right_nodes[k]);
    text += "\n";
  }
  return text;
}

std::vector<std::string> write_distance_curves(const std::string& dir,
                                               const std::vector<ResultRow>& rows,
                                               const Figure& superplot,
                                               const std::vector<RunNotes>& notes) {
  const fs::path folder(dir);
  OutputTransaction out;
  out.make_folder(folder);
  std::set<std::int64_t> runs;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // A run listed twice has one file.
    if (!runs.insert(rows[i].run).second) continue;
    // The index counts skipped duplicates too, which keeps rows and cells aligned: for runs 4, 4,
    // 5 the file of run 5 comes from cell 2. A cell needs both curves.
    if (i >= superplot.cells.size() || superplot.cells[i].lines.size() < 2) {
      throw Error(fmt::format("the distance histories of run {} are missing", rows[i].run));
    }
    const std::string temp = out.add(folder / distance_curves_name(rows[i].run),
                                     fmt::format("the distance histories of run {}", rows[i].run));
    // Writes to the path add() returned, not to the final name; commit comes only after every run
    // has been written.
    write_file(temp, distance_curves_csv(superplot.cells[i].lines[0], superplot.cells[i].lines[1],
                                         i < notes.size() ? &notes[i] : nullptr));
  }
  return out.commit();
}

}  // namespace sm
