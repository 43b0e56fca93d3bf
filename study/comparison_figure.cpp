/*
 * Draws a comparison as two cells, one per side, with the variant's minimal distance over the
 * baseline's. comparison_figure sets size and title and calls side_cell for the left and the
 * right. side_cell sorts that side's runs into three scatters and, in the same pass, finds the
 * extremes from which the axis range and the diagonal follow.
 */
#include "study/comparison_figure.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "results/shown_number.h"

namespace sm {

namespace {

std::string short_name(const ComparedSide& s) {
  return s.file.empty() ? std::string("this evaluation")
                        : std::filesystem::path(s.file).filename().string();
}

PlotCell side_cell(const Comparison& c, bool left) {
  PlotCell cell;
  const SideSummary& s = left ? c.left : c.right;
  cell.title = fmt::format("{} side: {} runs, {} flipped no to yes, {} yes to no",
                           left ? "Left" : "Right", s.runs, s.flips_no_to_yes, s.flips_yes_to_no);
  cell.title_size_pt = 9;
  cell.x.label = "Minimal x distance, baseline (" + short_name(c.baseline) + ")";
  cell.y.label = "Minimal x distance, variant (" + short_name(c.variant) + ")";
  cell.x.label_size_pt = cell.y.label_size_pt = 8;
  cell.x.ticks.label_size_pt = cell.y.ticks.label_size_pt = 7;
  cell.grid.x = cell.grid.y = true;
  Scatter same{{}, {}, Color::named("grey"), "prediction unchanged"};
  Scatter to_yes{{}, {}, Color::named("red"), "flipped no to yes"};
  Scatter to_no{{}, {}, Color::named("green"), "flipped yes to no"};
  same.size_pt = 4.5;
  to_yes.size_pt = to_no.size_pt = 6;
  to_yes.marker = to_no.marker = Scatter::Square;
  // Both extremes start at 0, which keeps the zero lines inside the range even when the distances
  // all have one sign.
  double low = 0, high = 0;
  for (const RunChange& r : c.runs) {
    const SideChange& d = left ? r.left : r.right;
    // A flip is told by where it ends: a flipped run whose variant prediction is Yes went from no
    // to yes. The four lists of a scatter grow together, so that entry i of each belongs to the
    // same run.
    Scatter& into = !d.flipped ? same : d.prediction_variant == Prediction::Yes ? to_yes : to_no;
    into.x.push_back(d.baseline);
    into.y.push_back(d.variant);
    into.runs.push_back(r.run);
    into.titles.push_back(fmt::format("Run {}: baseline {}, variant {}", r.run,
                                      shown_number(d.baseline), shown_number(d.variant)));
    low = std::min({low, d.baseline, d.variant});
    high = std::max({high, d.baseline, d.variant});
  }
  // One range on both axes, so that the diagonal is the diagonal.
  const double pad = std::max(1e-9, 0.05 * (high - low));
  // Distances from -10 to 30 give a pad of 2 and limits of -12 and 32. Without runs both extremes
  // are 0, and the floor of 1e-9 keeps the range from having no width.
  cell.x.limits = cell.y.limits = std::pair{low - pad, high + pad};
  cell.lines.push_back({{low - pad, high + pad},
                        {low - pad, high + pad},
                        LineStyle::Dashed,
                        Color::named("blue"),
                        "no change",
                        0.8});
  cell.ref_lines.push_back({true, 0.0, LineStyle::Solid, Color::named("black"), 0.6});
  cell.ref_lines.push_back({false, 0.0, LineStyle::Solid, Color::named("black"), 0.6});
  // The scatters are copied into the cell here, so they have to be filled before this line.
  cell.scatters = {same, to_yes, to_no};
  cell.legend.shown = true;
  cell.legend.place = Legend::Atop;  // flipped runs may lie anywhere: one legend above
  if (c.runs.empty())
    cell.texts.push_back({"no run in both", 0.5, 0.5, CornerText::Center, CornerText::Center, 9,
                          Color::named("black")});
  return cell;
}

}  // namespace

Figure comparison_figure(const Comparison& c) {
  Figure f(1, 2);
  f.width_in = 12;
  f.height_in = 6;
  f.dpi = 100;
  f.title = fmt::format("{}: {} (variant) against {} (baseline)", c.baseline.indicator,
                        short_name(c.variant), short_name(c.baseline));
  f.at(0, 0) = side_cell(c, true);
  f.at(0, 1) = side_cell(c, false);
  return f;
}

}  // namespace sm
