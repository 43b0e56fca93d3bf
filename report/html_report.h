// The report: one self-contained HTML file with the results, the figures
// and where they came from. It opens from disk in any current browser and
// makes no network request (its Content-Security-Policy forbids them).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "figures/figure_formats.h"
#include "indicators/evaluation.h"
#include "report/html_page.h"
#include "report/input_facts.h"
#include "study/calibration.h"
#include "study/design_study.h"

namespace sm {

// The figures a report shows, each in its section.
enum class ReportFigure { Superplot, Scatter, Calibration, Design };

// The superplot (hundreds of cells) as PNG; the others as SVG, whose text
// stays text and whose points name their runs.
FigureFormat report_figure_format(ReportFigure figure);

// What a report shows of one indicator's evaluation.
struct IndicatorPart {
  const Evaluation* evaluation = nullptr;
  // The figures' bytes (report_figure_format's) by figure; a figure without
  // them shows "(not drawn)".
  std::map<ReportFigure, std::string> figures;
  // With observed labels: the indicator's calibration.
  const IndicatorCalibration* calibration = nullptr;
  // With a parameter table: which parameters drive the minimal distances.
  const DesignStudy* design = nullptr;
};

struct ReportContent {
  // One indicator, or every indicator of --indicator all (in its order).
  std::vector<IndicatorPart> indicators;
  InputFacts inputs;
  std::string command;     // the command line that reproduces the evaluation
  std::string written_at;  // ISO 8601 with the zone
};

// Of one indicator: sections "summary", "warnings", "results" (table
// "result-table": sort by a heading's click, by the full value of a rounded
// number; a filter box; FN and FP rows marked), "health", "figures",
// "calibration" and "parameters" (when there are), "settings" and "inputs",
// and the result JSON of --format json in
// <script type="application/json" id="result-data">. Of several: a summary
// table of every indicator first (section "overview", table
// "overview-table"), links to each indicator's section (id its key, the
// sections inside prefixed "<key>-", its table "result-table-<key>"), and
// the JSON of each in an array. A point of a figure scrolls its row into view.
std::string html_report(const ReportContent& content);

}  // namespace sm
