/*
 * Collects the figures an evaluation's report shows. Each one goes through report_figure, which
 * lowers the resolution of large figures, and is paired with the key that report_figure_name turns
 * into words for messages.
 */
#include "outputs/report_output.h"

#include <algorithm>
#include <cmath>

#include "study/calibration_figure.h"
#include "study/design_figure.h"

namespace sm {

Figure report_figure(const Figure& figure) {
  // About 12 megapixels at most: a 400-run superplot is 5 x 3 inches a cell.
  constexpr double kPixels = 12e6;
  Figure copy = figure;
  const double square_inches = figure.width_in * figure.height_in;
  // A figure without area keeps its dpi, which also avoids dividing by zero.
  if (square_inches > 0) {
    // 400 cells of 15 square inches make 6000: 12e6 / 6000 = 2000, whose root rounds down to 44
    // dpi. Above 30,000 square inches the minimum of 20 wins and the pixel limit is exceeded. A
    // lower dpi is never raised.
    const int fits = static_cast<int>(std::floor(std::sqrt(kPixels / square_inches)));
    copy.dpi = std::min(figure.dpi, std::max(20, fits));
  }
  return copy;
}

std::vector<std::pair<ReportFigure, Figure>> report_figures(const Evaluation& e,
                                                            const IndicatorCalibration* calibration,
                                                            const DesignStudy* design) {
  std::vector<std::pair<ReportFigure, Figure>> figures;
  figures.emplace_back(ReportFigure::Superplot, report_figure(e.superplot));
  figures.emplace_back(ReportFigure::Scatter, report_figure(e.scatterplot));
  // A null study adds no figure.
  if (calibration != nullptr)
    figures.emplace_back(ReportFigure::Calibration,
                         report_figure(calibration_figure({*calibration})));
  if (design != nullptr)
    figures.emplace_back(ReportFigure::Design, report_figure(design_figure(*design)));
  return figures;
}

std::string report_figure_name(ReportFigure figure) {
  switch (figure) {
    case ReportFigure::Superplot:
      return "the report's superplot";
    case ReportFigure::Scatter:
      return "the report's scatter-plot figure";
    case ReportFigure::Calibration:
      return "the report's calibration figure";
    case ReportFigure::Design:
      return "the report's parameters' figure";
  }
  return "the report's figure";
}

}  // namespace sm
