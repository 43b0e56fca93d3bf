/*
 * Lays the results of a list of runs out as four scatter plots: one column per side, minimal
 * distances in the upper row and the indicator's result in the lower, with the run number on the y
 * axis. For each cell points() sorts the runs into one series per observed label and reports
 * through `coloured` whether labels were used. common_look() needs that answer to decide on the
 * legend, so points() has to run first.
 */
#include "figures/scatter_figure.h"

#include <fmt/format.h>

#include <cmath>
#include <functional>
#include <optional>
#include <set>

#include "results/shown_number.h"

namespace sm {

namespace {

// Rounds to two decimals, halves away from zero: 12.346 becomes 1234.6, then 1235, then 12.35.
double round2(double v) { return std::round(v * 100.0) / 100.0; }

// Points coloured by the observed label only when no run's label on the side is
// empty text: "Yes" red, "No" green. Other labels, and missing ones, get the
// default colour and their own legend entry.
std::vector<Scatter> points(const std::vector<ResultRow>& rows, Side side,
                            const std::function<std::optional<double>(const ResultRow&)>& x,
                            bool& coloured) {
  coloured = true;
  // Looks at all rows, even those that get no point below, so both cells of a side come to the
  // same decision. A label that is not text does not switch the colours off.
  for (const ResultRow& r : rows) {
    const std::string* t = text_of(r.observed(side));
    if (t != nullptr && t->empty()) coloured = false;
  }
  std::vector<Scatter> out;
  // Finds the series of a label or starts it; the colour given at the first use stays. The
  // reference points into `out`, and a later call may move its elements, so it is used only within
  // one pass of the loop.
  const auto series = [&](const std::string& label, const Color& color) -> Scatter& {
    for (Scatter& s : out) {
      if (s.label == label) return s;
    }
    out.push_back({{}, {}, color, label});
    return out.back();
  };
  for (const ResultRow& r : rows) {
    const auto px = x(r);
    // A run without an x value gets no point, and its label starts no series.
    if (!px) continue;
    Scatter* s = nullptr;
    if (!coloured) {
      s = &series("", Color::default_color());
    } else {
      const Observed observed = observed_label(r.observed(side));
      s = &series(cell_text(r.observed(side)), observed == Observed::Yes  ? Color::named("red")
                                               : observed == Observed::No ? Color::named("green")
                                                                          : Color::default_color());
    }
    s->x.push_back(*px);
    s->y.push_back(static_cast<double>(r.run));
    s->runs.push_back(r.run);
    s->titles.push_back(fmt::format("Run {}: {}", r.run, shown_number(*px)));
  }
  return out;
}

void run_ticks(Axis& axis, const std::vector<ResultRow>& rows) {
  std::set<std::int64_t> runs;
  for (const ResultRow& r : rows) runs.insert(r.run);
  // The set counts a run once however many rows it has. A single run would leave the axis without
  // a height, so it gets half a unit either way: run 7 shows 6.5 to 7.5 with one tick, "7".
  if (runs.size() == 1) {
    const double r = static_cast<double>(*runs.begin());
    axis.limits = std::make_pair(r - 0.5, r + 0.5);
    axis.ticks.fixed = {{r, std::to_string(*runs.begin())}};
  } else if (runs.size() > 70) {
    // Beyond 70 different runs, a label at each whole number would crowd the axis.
    axis.ticks.rule = Ticks::Every;
    axis.ticks.step = 5;
  } else {
    axis.ticks.rule = Ticks::WholeNumbers;
  }
}

void common_look(PlotCell& cell, const std::vector<ResultRow>& rows, const std::string& title,
                 bool coloured, const char* side) {
  cell.title = title;
  cell.title_size_pt = 10;
  cell.title_pad_pt = 10;
  cell.y.label = "Simulation number";
  // Sizes of a plain figure: labels and tick labels at 10 points.
  cell.x.label_size_pt = cell.y.label_size_pt = 10;
  cell.x.ticks.label_size_pt = cell.y.ticks.label_size_pt = 10;
  run_ticks(cell.y, rows);
  cell.grid.y = true;
  cell.grid.style = LineStyle::Dashed;
  cell.grid.color = Color::named("gray");
  cell.grid.alpha = 0.7;
  if (coloured) {
    cell.legend.shown = true;
    cell.legend.place = Legend::Above;  // the runs fill the cell from top to bottom
    cell.legend.title = fmt::format("Submarining observed on {} side", side);
    cell.legend.frame_alpha = 0.3;
  }
}

}  // namespace

Figure four_scatter_plots(const std::vector<ResultRow>& rows, const ScatterLook& look) {
  Figure fig(2, 2);
  fig.width_in = 15;
  fig.height_in = 15;
  fig.dpi = 100;
  fig.share_x_by_row = true;
  fig.separator_at = 0.5;
  fig.separator_width_pt = 1.5;
  for (int k = 0; k < 2; ++k) {
    const Side side = kBothSides[k];
    const char* side_name = side_key(side);
    bool coloured = false;

    PlotCell& distance = fig.at(0, k);
    distance.scatters = points(
        rows, side, [&](const ResultRow& r) { return std::optional(round2(r.minimum(side))); },
        coloured);
    common_look(distance, rows,
                fmt::format("{} / Minimal x-distance to {} ASIS", look.name, side_name), coloured,
                side_name);
    distance.x.label = fmt::format("Minimal {} x distance", side_name);
    distance.ref_lines.push_back({false, 0.0, LineStyle::Dashed, Color::named("grey"), 1.0});
    distance.x.ticks.rule = Ticks::Every;
    distance.x.ticks.step = 10;
    distance.x.ticks.rotation_deg = 45;
    distance.x.ticks.label_size_pt = 8;
    if (look.x_limits) distance.x.limits = look.x_limits;

    PlotCell& result = fig.at(1, k);
    const bool band = look.band;
    result.scatters = points(
        rows, side,
        [&](const ResultRow& r) -> std::optional<double> {
          // The numbers returned are places on the x axis and must match the fixed ticks set
          // below. "no" sits at 2 with the band and at 1 without it. A run whose band class is
          // None leaves the switch and gets no point; without the band every run gets one, and any
          // prediction but Yes lands at 1.
          if (band) {
            switch (r.band(side)) {
              case BandClass::Yes:
                return 0.0;
              case BandClass::Critical:
                return 1.0;
              case BandClass::No:
                return 2.0;
              case BandClass::None:
                break;
            }
            return std::nullopt;
          }
          return r.prediction(side) == Prediction::Yes ? 0.0 : 1.0;
        },
        coloured);
    common_look(result, rows, fmt::format("{} - {} side", look.side_title, side_name), coloured,
                side_name);
    result.x.label = "Result of the indicator";
    if (band) {
      result.x.ticks.fixed = {{0, "yes"}, {1, "critical"}, {2, "no"}};
      // The extra 0.2 at each end keeps markers at the outermost places clear of the frame.
      result.x.limits = std::make_pair(-0.2, 2.2);
    } else {
      result.x.ticks.fixed = {{0, "yes"}, {1, "no"}};
      result.x.limits = std::make_pair(-0.2, 1.2);
    }
  }
  return fig;
}

}  // namespace sm
