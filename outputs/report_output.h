// An evaluation's report as the outputs write it: its figures (drawn with
// fewer dots per inch when large, so that a report of hundreds of runs stays
// a few megabytes), and its page from the evaluation, its studies and the
// figures' PNG bytes by name.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "indicators/evaluation.h"
#include "report/html_report.h"

namespace sm {

// The figure as a report shows it: the same content, fewer dots per inch when it is large.
Figure report_figure(const Figure& figure);

// The figures of the report of `evaluation`, with its calibration and its
// design study where it shows them.
std::vector<std::pair<ReportFigure, Figure>> report_figures(const Evaluation& evaluation,
                                                            const IndicatorCalibration* calibration,
                                                            const DesignStudy* design);

// "the report's superplot", ...: a report figure in messages.
std::string report_figure_name(ReportFigure figure);

}  // namespace sm
