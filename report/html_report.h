// The report: one self-contained HTML file with the results, the figures
// and where they came from. It opens from disk in any current browser and
// makes no network request (its Content-Security-Policy forbids them).
#pragma once

#include <map>
#include <string>

#include "indicators/evaluation.h"
#include "report/html_page.h"
#include "report/input_facts.h"
#include "study/calibration.h"
#include "study/design_study.h"

namespace sm {

// The figures a report shows, each in its section.
enum class ReportFigure { Superplot, Scatter, Calibration, Design };

struct ReportContent {
  const Evaluation* evaluation = nullptr;
  // The figures' PNG bytes by figure; a figure without them shows "(not drawn)".
  std::map<ReportFigure, std::string> png;
  // With observed labels: the indicator's calibration.
  const IndicatorCalibration* calibration = nullptr;
  // With a parameter table: which parameters drive the minimal distances.
  const DesignStudy* design = nullptr;
  InputFacts inputs;
  std::string command;     // the command line that reproduces the evaluation
  std::string written_at;  // ISO 8601 with the zone
};

// Sections "summary", "warnings", "results" (table "result-table": sort by
// a heading's click, filter box, FN and FP rows marked), "figures",
// "calibration" and "parameters" (when there are), "settings" and "inputs",
// and the
// result JSON of --format json in
// <script type="application/json" id="result-data">.
std::string html_report(const ReportContent& content);

}  // namespace sm
