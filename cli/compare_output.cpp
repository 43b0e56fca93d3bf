/*
 * Lays a comparison out as aligned text for a terminal. All cells are turned into strings first,
 * because a column's width is known only once its longest cell is; a second pass pads and writes
 * them. A legend, the runs found on one side only and a summary for each side follow the table.
 */
#include "cli/compare_output.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>

namespace sm::cli {

namespace {

std::string classes(const SideChange& s) {
  if (s.class_baseline == s.class_variant) return to_text(s.class_baseline);
  return std::string(to_text(s.class_baseline)) + "->" + to_text(s.class_variant);
}

std::string flip(const SideChange& s) {
  return std::string(to_text(s.prediction_baseline)) + "->" + to_text(s.prediction_variant);
}

// The format is a parameter, so fmt cannot check it while compiling and needs fmt::runtime; a
// format that does not fit a double throws when it is used.
std::string optional_number(const std::optional<double>& v, const char* format = "{:.3f}") {
  return v ? fmt::format(fmt::runtime(format), *v) : std::string("n/a");
}

std::string runs_list(const std::vector<std::int64_t>& runs) {
  if (runs.empty()) return "none";
  std::string text;
  for (const std::int64_t r : runs) text += (text.empty() ? "" : ", ") + std::to_string(r);
  return text;
}

void print_summary(std::ostream& out, const char* side, const SideSummary& s) {
  out << fmt::format("{}: {} runs in both; flipped no->yes {}, yes->no {}; mean delta {}", side,
                     s.runs, s.flips_no_to_yes, s.flips_yes_to_no,
                     optional_number(s.mean_delta, "{:.6g}"));
  // The run is dereferenced on the strength of the delta alone, so whoever fills SideSummary must
  // set both or neither.
  if (s.max_abs_delta)
    out << fmt::format(", largest |delta| {:.6g} (run {})", *s.max_abs_delta, *s.max_abs_delta_run);
  out << '\n';
  // The baseline's precision decides whether the part about labels is printed at all; the other
  // three ratios may be missing one by one and then read "n/a".
  if (s.precision_baseline) {
    out << fmt::format("  precision {} -> {}, recall {} -> {}",
                       optional_number(s.precision_baseline), optional_number(s.precision_variant),
                       optional_number(s.recall_baseline), optional_number(s.recall_variant));
    out << fmt::format("; McNemar over {} labelled runs: b {}, c {}, exact p {:.4g}\n", s.labelled,
                       s.mcnemar_b, s.mcnemar_c, s.mcnemar_p);
  }
}

}  // namespace

void print_comparison_table(std::ostream& out, const Comparison& c) {
  static const std::array<const char*, 11> kShort = {"Run",    "Base L",  "Var L",  "Delta L",
                                                     "Flip L", "Base R",  "Var R",  "Delta R",
                                                     "Flip R", "Class L", "Class R"};
  std::vector<std::vector<std::string>> cells;
  cells.emplace_back(kShort.begin(), kShort.end());
  for (const RunChange& r : c.runs) {
    // The cells must keep the order of kShort, since the widths and the alignment below go by
    // column index. The plus sign in the delta's format shows the direction of a rise as well as
    // of a fall.
    cells.push_back({std::to_string(r.run), fmt::format("{:.6g}", r.left.baseline),
                     fmt::format("{:.6g}", r.left.variant), fmt::format("{:+.6g}", r.left.delta),
                     r.left.flipped ? flip(r.left) : "", fmt::format("{:.6g}", r.right.baseline),
                     fmt::format("{:.6g}", r.right.variant), fmt::format("{:+.6g}", r.right.delta),
                     r.right.flipped ? flip(r.right) : "", classes(r.left), classes(r.right)});
  }
  std::vector<std::size_t> width(kShort.size(), 0);
  for (const auto& row : cells)
    for (std::size_t k = 0; k < row.size(); ++k) width[k] = std::max(width[k], row[k].size());
  for (const auto& row : cells) {
    std::string line;
    for (std::size_t k = 0; k < row.size(); ++k) {
      if (k > 0) line += "  ";
      // Columns 0 to 3 and 5 to 7 hold numbers and are set to the right; flips and classes are set
      // to the left. A new column shifts these indices.
      const bool number = k <= 3 || (k >= 5 && k <= 7);
      // The inner braces take the width from the next argument: "7" in a column of width 3 becomes
      // two spaces and "7". Padding at the end of the line is cut off again below.
      line += number ? fmt::format("{:>{}}", row[k], width[k])
                     : fmt::format("{:<{}}", row[k], width[k]);
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out << line << '\n';
  }
  out << "Base: baseline, Var: variant (minimal x distances), Delta: variant - baseline, Flip: "
         "prediction changed, Class: classification (baseline->variant)\n";
  out << "Only in the baseline: " << runs_list(c.only_in_baseline) << '\n';
  out << "Only in the variant: " << runs_list(c.only_in_variant) << '\n';
  print_summary(out, "Left", c.left);
  print_summary(out, "Right", c.right);
}

}  // namespace sm::cli
