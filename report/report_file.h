// A report written after the evaluation (the window's "Save Report"): its
// figures drawn by the drawer processes, the file replaced all or nothing.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "indicators/evaluation.h"
#include "report/html_report.h"

namespace sm {

// The figures a report shows beyond the superplot and the scatter figure:
// the calibration, when the runs carry observed labels; the parameters'
// study, when a parameter table was joined.
std::vector<Figure> report_extra_figures(const Evaluation& evaluation);

// A report's content from its figures as PNG bytes (the superplot, the
// scatter figure, then report_extra_figures' in order); the caller adds the
// inputs, the command and the time.
ReportContent report_content(const Evaluation& evaluation, const std::vector<std::string>& pngs);

// `command` reproduces the evaluation; stops with Cancelled when *cancel
// turns true.
void save_report(const Evaluation& evaluation, const std::string& path, const std::string& command,
                 const std::atomic<bool>* cancel = nullptr);

}  // namespace sm
