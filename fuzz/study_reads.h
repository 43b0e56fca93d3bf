// Every way a study reads what the user hands it, for the fuzz targets and
// for the test that replays their kept inputs: a design-of-experiments table
// (CSV or workbook) joined to evaluated runs, studied and the next runs
// proposed from it, the same bytes as a bounds file, and two result
// files compared; each through its JSON, CSV and figure.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "base/errors.h"
#include "inputs/design_table.h"
#include "results/result_file.h"
#include "study/comparison.h"
#include "study/comparison_csv.h"
#include "study/comparison_figure.h"
#include "study/comparison_json.h"
#include "study/design_figure.h"
#include "study/design_json.h"
#include "study/design_study.h"
#include "study/next_runs.h"
#include "study/next_runs_output.h"

namespace sm::fuzz {

// The table at `path` joined to its first runs (up to 64), each with a
// distance of its own, then studied and written.
inline void study_design_table(const std::string& path) {
  try {
    const DesignTable table = read_design_table(path);
    Evaluation e;
    e.request.kind = IndicatorKind::NNGlobal;
    e.indicator_name = "Nearest Node Global";
    std::vector<std::int64_t> runs;
    for (const auto& [run, row] : table.rows) {
      if (runs.size() == 64) break;
      runs.push_back(run);
      ResultRow r;
      r.run = run;
      double sum = 0;
      for (const double v : row.values) sum += v;
      r.left_min = std::isfinite(sum) ? std::sin(sum) * 10 : 1.0;
      r.right_min = static_cast<double>(runs.size() % 7) - 3;
      r.left_prediction = r.left_min < 0 ? Prediction::Yes : Prediction::No;
      r.right_prediction = r.right_min < 0 ? Prediction::Yes : Prediction::No;
      e.rows.push_back(r);
    }
    std::vector<std::string> warnings;
    e.design = join_design(table, runs, warnings);
    const DesignStudy d = study_design(e);
    (void)design_json(d);
    (void)design_figure(d);
    // The next runs in the table's ranges, where both sides have a model.
    if (d.left.surface && d.right.surface) {
      const NextRuns next = suggest_next_runs(d, table_bounds(d), 3, d.last_run + 1);
      (void)next_runs_json(d, next);
      (void)next_runs_csv(next);
    }
  } catch (const Error&) {
  }
  // The same bytes as a bounds file.
  try {
    (void)read_bounds_table(path);
  } catch (const Error&) {
  }
}

// The bytes as two result files (split at the first NUL), compared.
inline void compare_result_bytes(const std::string& bytes) {
  const std::size_t split = bytes.find('\0');
  const std::string first = bytes.substr(0, split);
  const std::string second = split == std::string::npos ? first : bytes.substr(split + 1);
  try {
    const Comparison c =
        compare_results(parse_result_file("baseline", first), parse_result_file("variant", second));
    (void)comparison_json(c);
    (void)comparison_csv(c);
    (void)comparison_figure(c);
  } catch (const Error&) {
  }
}

}  // namespace sm::fuzz
