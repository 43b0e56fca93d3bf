/*
 * Lays out calibrations as a grid of three columns, one per entry of kSides, with a shared ROC row
 * on top and one row of risk curves per indicator beneath. roc_cell overlays the indicators for
 * one side, while risk_cell draws one indicator's observations and, when there is a fit, samples
 * its risk and band along the distance axis. Both read finished statistics from SideCalibration
 * and put a text in the cell where a curve cannot be drawn.
 */
#include "study/calibration_figure.h"

#include <fmt/format.h>

#include <algorithm>

#include "results/shown_number.h"

namespace sm {

namespace {

constexpr CalibrationSide kSides[] = {CalibrationSide::Left, CalibrationSide::Right,
                                      CalibrationSide::Both};

const char* side_title(CalibrationSide side) {
  return side == CalibrationSide::Left    ? "left side"
         : side == CalibrationSide::Right ? "right side"
                                          : "both sides";
}

void look(PlotCell& cell, const std::string& title, const char* x, const char* y) {
  cell.title = title;
  cell.title_size_pt = 9;
  cell.x.label = x;
  cell.y.label = y;
  cell.x.label_size_pt = cell.y.label_size_pt = 8;
  cell.x.ticks.label_size_pt = cell.y.ticks.label_size_pt = 7;
  cell.grid.x = cell.grid.y = true;
  cell.legend.shown = true;
  cell.legend.place = Legend::Best;  // the risk cells' points lie at P = 0 and 1
}

void note(PlotCell& cell, const std::string& text) {
  cell.texts.push_back(
      {text, 0.5, 0.5, CornerText::Center, CornerText::Center, 8, Color::named("black")});
}

PlotCell roc_cell(const std::vector<IndicatorCalibration>& calibrations, CalibrationSide side) {
  PlotCell cell;
  look(cell, fmt::format("ROC: {}", side_title(side)), "False-positive rate", "True-positive rate");
  cell.x.limits = std::pair{0.0, 1.0};
  cell.y.limits = std::pair{0.0, 1.0};
  // The diagonal is where a score that carries no information about the label would lie, the
  // reference for the curves above it.
  cell.lines.push_back({{0, 1}, {0, 1}, LineStyle::Dashed, Color::named("grey"), "", 0.8});
  bool any = false;
  for (const IndicatorCalibration& c : calibrations) {
    const SideCalibration& s = c.side(side);
    // An indicator without statistics is passed over silently as long as another has a curve; the
    // note below appears when none has, also for an empty list of calibrations.
    if (s.roc.empty()) continue;
    // The curve starts with the point (0, 0), so the line leaves the corner whatever the first ROC
    // point is.
    Line curve{{0.0},
               {0.0},
               LineStyle::Solid,
               indicator_info(c.kind).colour,
               fmt::format("{} (AUC {})", c.name, shown_number(s.auc)),
               1.2};
    for (const stats::RocPoint& p : s.roc) {
      curve.x.push_back(p.fpr);
      curve.y.push_back(p.tpr);
    }
    cell.lines.push_back(std::move(curve));
    any = true;
  }
  if (!any) note(cell, "not enough observed runs of both kinds");
  return cell;
}

PlotCell risk_cell(const IndicatorCalibration& c, CalibrationSide side) {
  const SideCalibration& s = c.side(side);
  PlotCell cell;
  look(cell, fmt::format("{}: {}", c.name, side_title(side)), "Minimal x distance",
       "P(submarining)");
  // Slightly wider than the probabilities' range, so that markers at exactly 0 and 1 are not cut
  // in half by the frame.
  cell.y.limits = std::pair{-0.05, 1.05};
  Scatter yes{{}, {}, Color::named("red"), "observed: Yes"};
  Scatter no{{}, {}, Color::named("green"), "observed: No"};
  yes.size_pt = no.size_pt = 4;
  for (std::size_t i = 0; i < s.observations.size(); ++i) {
    const stats::Observation& o = s.observations[i];
    Scatter& into = o.positive ? yes : no;
    into.x.push_back(o.score);
    into.y.push_back(o.positive ? 1.0 : 0.0);
    // Run numbers and titles are pushed together with the point, so entry i of x, y, runs and
    // titles stays one observation within its scatter. The test keeps the index inside
    // observed_runs should that vector be shorter.
    if (i < s.observed_runs.size()) {
      into.runs.push_back(s.observed_runs[i]);
      into.titles.push_back(fmt::format("Run {}: minimal x distance {}, observed {}",
                                        s.observed_runs[i], shown_number(o.score),
                                        o.positive ? "Yes" : "No"));
    }
  }
  // Without a fit the points are still shown under the note, and the x limits are left unset.
  if (!s.risk) {
    note(cell, s.note.value_or("no risk curve"));
    cell.scatters = {yes, no};
    return cell;
  }
  double lo = 0, hi = 0;
  for (std::size_t i = 0; i < s.observations.size(); ++i) {
    const double d = s.observations[i].score;
    // The first distance replaces the initial 0; otherwise distances from 12 to 40 would give a
    // range starting at 0.
    lo = i == 0 ? d : std::min(lo, d);
    hi = i == 0 ? d : std::max(hi, d);
  }
  // A tenth of the span, but at least 0.1: distances from 12 to 40 are drawn from 9.2 to 42.8, and
  // equal ones would still get an axis of some width.
  const double pad = 0.1 * std::max(hi - lo, 1.0);
  lo -= pad;
  hi += pad;
  Line p{{}, {}, LineStyle::Solid, Color::named("blue"), "risk", 1.2};
  Line low{{}, {}, LineStyle::Dashed, Color::named("blue"), "95 % band", 0.8};
  Line high{{}, {}, LineStyle::Dashed, Color::named("blue"), "", 0.8};
  constexpr int kPoints = 200;
  // Both ends are included, so 201 points are computed and the curve reaches the two x limits set
  // below.
  for (int k = 0; k <= kPoints; ++k) {
    const double d = lo + (hi - lo) * k / kPoints;
    const stats::Risk r = stats::risk_at(*s.risk, d);
    for (Line* l : {&p, &low, &high}) l->x.push_back(d);
    p.y.push_back(r.p);
    low.y.push_back(r.low);
    high.y.push_back(r.high);
  }
  cell.lines = {p, low, high};
  cell.scatters = {yes, no};
  cell.ref_lines.push_back({true, 0.5, LineStyle::Dotted, Color::named("grey"), 0.6});
  // A fitted 50 % distance can lie far from the observed ones; outside the drawn range its line is
  // omitted and the axis is not stretched to reach it.
  if (s.d50 && s.d50->d50 >= lo && s.d50->d50 <= hi)
    cell.ref_lines.push_back({false, s.d50->d50, LineStyle::Dotted, Color::named("black"), 0.6});
  cell.x.limits = std::pair{lo, hi};
  return cell;
}

}  // namespace

Figure calibration_figure(const std::vector<IndicatorCalibration>& calibrations) {
  const int rows = 1 + static_cast<int>(calibrations.size());
  Figure f(rows, 3);
  f.width_in = 13.5;
  f.height_in = 3.4 * rows;
  f.dpi = 100;
  f.title = "Calibration against the observed labels";
  f.title_size_pt = 10;
  for (int c = 0; c < 3; ++c) f.at(0, c) = roc_cell(calibrations, kSides[c]);
  // Row 0 belongs to the ROC curves, so calibration k goes to row k + 1: two indicators make 3
  // rows and a height of 10.2 inches.
  for (int k = 0; k < static_cast<int>(calibrations.size()); ++k)
    for (int c = 0; c < 3; ++c)
      f.at(k + 1, c) = risk_cell(calibrations[static_cast<std::size_t>(k)], kSides[c]);
  return f;
}

}  // namespace sm
