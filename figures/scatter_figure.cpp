/*
 * Builds a two by two figure from the result rows, with a column for each side, distances on top
 * and indicator results below. A table of accessors lets one loop serve both sides. For each plot,
 * points first sorts the rows into series by observed label and reports whether colours apply;
 * common_look then needs that answer to decide on the legend. The height of a point is its run
 * number in all four plots, so a run can be followed across them.
 */
#include "figures/scatter_figure.h"

#include <fmt/format.h>

#include <cmath>
#include <functional>
#include <optional>
#include <set>

namespace sm {

namespace {

// Rounds to two decimals, halves away from zero: 12.346 becomes 1234.6, then 1235, then 12.35.
double round2(double v) { return std::round(v * 100.0) / 100.0; }

struct SideColumns {
  const char* side;
  const Cell& (*observed)(const ResultRow&);
  const std::string& (*prediction)(const ResultRow&);
  const std::string& (*band)(const ResultRow&);
  double (*minimum)(const ResultRow&);
};

// The reference return types must be spelled out: a lambda would otherwise return a copy and no
// longer convert to the function pointer types above.
const SideColumns kSides[2] = {
    {"left", [](const ResultRow& r) -> const Cell& { return r.left_observed; },
     [](const ResultRow& r) -> const std::string& { return r.left_prediction; },
     [](const ResultRow& r) -> const std::string& { return r.left_band; },
     [](const ResultRow& r) { return r.left_min; }},
    {"right", [](const ResultRow& r) -> const Cell& { return r.right_observed; },
     [](const ResultRow& r) -> const std::string& { return r.right_prediction; },
     [](const ResultRow& r) -> const std::string& { return r.right_band; },
     [](const ResultRow& r) { return r.right_min; }},
};

// Points coloured by the observed label only when no run's label on the side is
// empty text: "Yes" red, "No" green. Other labels, and missing ones, get the
// default colour and their own legend entry.
std::vector<Scatter> points(const std::vector<ResultRow>& rows, const SideColumns& side,
                            const std::function<std::optional<double>(const ResultRow&)>& x,
                            bool& coloured) {
  // Settled over all rows before any point is made, including rows that x leaves out later. A cell
  // without text gives a null pointer here and does not turn the colours off.
  coloured = true;
  for (const ResultRow& r : rows) {
    const std::string* t = text_of(side.observed(r));
    if (t != nullptr && t->empty()) coloured = false;
  }
  std::vector<Scatter> out;
  // Finds the series for a label or appends it, so series stand in order of first appearance. The
  // reference holds only until the next append, which may move the vector's elements; the loop
  // below uses it up before asking again.
  const auto series = [&](const std::string& label, const Color& color) -> Scatter& {
    for (Scatter& s : out) {
      if (s.label == label) return s;
    }
    out.push_back({{}, {}, color, label});
    return out.back();
  };
  for (const ResultRow& r : rows) {
    const auto px = x(r);
    // Skipped before a series is looked up, so a label whose rows all lack a value leaves no empty
    // legend entry.
    if (!px) continue;
    Scatter* s = nullptr;
    if (!coloured) {
      s = &series("", Color::default_color());
    } else {
      const std::string label = cell_text(side.observed(r));
      s = &series(label, label == "Yes"  ? Color::named("red")
                         : label == "No" ? Color::named("green")
                                         : Color::default_color());
    }
    s->x.push_back(*px);
    s->y.push_back(static_cast<double>(r.run));
  }
  return out;
}

// Counts distinct runs, so repeated numbers do not matter. A single run 7 gets the limits 6.5 to
// 7.5 and one tick "7", as one value alone spans no range. From 71 runs on only every fifth value
// is ticked; up to 70, and for no rows, whole numbers are.
void run_ticks(Axis& axis, const std::vector<ResultRow>& rows) {
  std::set<std::int64_t> runs;
  for (const ResultRow& r : rows) runs.insert(r.run);
  if (runs.size() == 1) {
    const double r = static_cast<double>(*runs.begin());
    axis.limits = std::make_pair(r - 0.5, r + 0.5);
    axis.ticks.fixed = {{r, std::to_string(*runs.begin())}};
  } else if (runs.size() > 70) {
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
  // Without colours all points share one series with an empty label, so a legend would have
  // nothing to tell.
  if (coloured) {
    cell.legend.shown = true;
    cell.legend.place = Legend::UpperCenter;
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
  // A row holds the same kind of plot for both sides, so a shared x range makes left and right
  // directly comparable.
  fig.share_x_by_row = true;
  fig.separator_at = 0.5;
  fig.separator_width_pt = 1.5;
  for (int k = 0; k < 2; ++k) {
    const SideColumns& side = kSides[k];
    bool coloured = false;

    PlotCell& distance = fig.at(0, k);
    distance.scatters = points(
        rows, side, [&](const ResultRow& r) { return std::optional(round2(side.minimum(r))); },
        coloured);
    common_look(distance, rows,
                fmt::format("{} / Minimal x-distance to {} ASIS", look.name, side.side), coloured,
                side.side);
    distance.x.label = fmt::format("Minimal {} x distance", side.side);
    distance.ref_lines.push_back({false, 0.0, LineStyle::Dashed, Color::named("grey"), 1.0});
    distance.x.ticks.rule = Ticks::Every;
    distance.x.ticks.step = 10;
    distance.x.ticks.rotation_deg = 45;
    distance.x.ticks.label_size_pt = 8;
    if (look.x_limits) distance.x.limits = look.x_limits;

    PlotCell& result = fig.at(1, k);
    const bool band = look.band;
    // The numbers are positions on the x axis and must agree with the fixed ticks set below: "no"
    // lies at 2 with the band and at 1 without it. Any other text yields no point.
    result.scatters = points(
        rows, side,
        [&](const ResultRow& r) -> std::optional<double> {
          const std::string& v = band ? side.band(r) : side.prediction(r);
          if (band) {
            if (v == "yes") return 0.0;
            if (v == "critical") return 1.0;
            if (v == "no") return 2.0;
            return std::nullopt;
          }
          if (v == "yes") return 0.0;
          if (v == "no") return 1.0;
          return std::nullopt;
        },
        coloured);
    common_look(result, rows, fmt::format("{} - {} side", look.side_title, side.side), coloured,
                side.side);
    result.x.label = "Result of the indicator";
    if (band) {
      result.x.ticks.fixed = {{0, "yes"}, {1, "critical"}, {2, "no"}};
      // The limits leave 0.2 beyond the outermost positions, so points at 0 and 2 do not sit on
      // the frame.
      result.x.limits = std::make_pair(-0.2, 2.2);
    } else {
      result.x.ticks.fixed = {{0, "yes"}, {1, "no"}};
      result.x.limits = std::make_pair(-0.2, 1.2);
    }
  }
  return fig;
}

}  // namespace sm
