// The comparison report: one self-contained HTML file of what changed
// between a baseline and a variant evaluation, under the same rules as the
// evaluation's report (nothing fetched, only its own script runs, every
// text escaped), with both inputs' provenance.
#pragma once

#include <string>
#include <vector>

#include "report/input_facts.h"
#include "study/comparison.h"

namespace sm {

struct ComparisonReportContent {
  const Comparison* comparison = nullptr;
  std::string figure_svg;  // the drawer's SVG of the comparison figure; none when empty
  // The files compared (path, size, time, SHA-256): the baseline's, then
  // the variant's when it is a file.
  std::vector<FileFacts> inputs;
  std::string command;     // the command that reproduces it; none when empty
  std::string written_at;  // ISO 8601 with the zone
};

// Sections "summary", "warnings", "runs" (table "result-table": sort by a
// heading, filter box, flipped runs marked), "only" (runs on one side
// only), "figures", "inputs"; the comparison's JSON in
// <script type="application/json" id="comparison-data">.
std::string comparison_report(const ComparisonReportContent& content);

}  // namespace sm
