/*
 * Turns one run's record and geometry into three plot cells (distance histories, energies, and a
 * side or top view) and stacks them in one figure with the run's facts as notes. run_view_figure
 * derives the cursor time from the step shown and gives it to both time plots, so that they mark
 * the state the side view draws. The extent of the side view is not computed there: side_reach
 * goes over all states beforehand and its result is passed in, for the same view direction.
 */
#include "figures/run_view_figure.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "results/shown_number.h"

namespace sm {

namespace {

const Color kLeft = Color::rgb(214 / 255.0, 39 / 255.0, 40 / 255.0);
const Color kRight = Color::rgb(44 / 255.0, 160 / 255.0, 44 / 255.0);
const Color kBelt = Color::rgb(150 / 255.0, 150 / 255.0, 150 / 255.0);
const Color kCursor = Color::rgb(120 / 255.0, 120 / 255.0, 120 / 255.0);
constexpr double kLabelPt = 9, kTickPt = 8;

// The first step of a history's minimum.
std::size_t step_of_minimum(const std::vector<double>& d) {
  // min_element returns the first of equal smallest values, so {3, 1, 1} gives 1. An empty history
  // would give 0, which is no valid index, so callers test for that first.
  return static_cast<std::size_t>(std::min_element(d.begin(), d.end()) - d.begin());
}

void label_axes(PlotCell& cell, const std::string& x, const std::string& y) {
  cell.x.label = x;
  cell.y.label = y;
  cell.x.label_size_pt = cell.y.label_size_pt = kLabelPt;
  cell.x.ticks.label_size_pt = cell.y.ticks.label_size_pt = kTickPt;
}

// The midpoint of the two ASIS points. side_reach measures from it and run_side_cell centres on
// it; the extent fits the view only while both use the same centre.
Point3 centre(const RunGeometry& g, std::size_t t) {
  return {(g.left_asis[t].x + g.right_asis[t].x) / 2, (g.left_asis[t].y + g.right_asis[t].y) / 2,
          (g.left_asis[t].z + g.right_asis[t].z) / 2};
}

double up(const Point3& q, bool top_view) { return top_view ? q.y : q.z; }

}  // namespace

// Each offset is taken from the centre of its own state, so a pelvis that travels as a whole does
// not widen the extent. With ASIS points at x 90 and 110 and a belt node at 130, the centre is 100
// and this state asks for a reach of 30 along x. Without states the reach stays 0.
SideReach side_reach(const RunGeometry& g, bool top_view) {
  SideReach reach;
  for (std::size_t t = 0; t < g.times.size(); ++t) {
    const Point3 c = centre(g, t);
    const auto take = [&](const Point3& q) {
      reach.x = std::max(reach.x, std::abs(q.x - c.x));
      reach.up = std::max(reach.up, std::abs(up(q, top_view) - up(c, top_view)));
    };
    for (std::size_t k = 0; k < g.belt_ids.size(); ++k) take(g.belt_at(t, k));
    take(g.left_asis[t]);
    take(g.right_asis[t]);
  }
  return reach;
}

PlotCell run_histories_cell(const RunRecord& r, const RunViewLook& look,
                            std::optional<double> cursor_time) {
  PlotCell cell;
  Line left{r.times, r.left, LineStyle::Dotted, kLeft, "Left"};
  Line right{r.times, r.right, LineStyle::Solid, kRight, "Right"};
  left.width_pt = right.width_pt = 1.2;
  cell.lines = {left, right};
  // Each minimum marked where it is first reached.
  for (const auto& [d, colour] : {std::pair{&r.left, kLeft}, std::pair{&r.right, kRight}}) {
    // An empty history has no minimum, and one longer than the times could have its minimum where
    // no time exists. Either keeps its line but gets no mark.
    if (d->empty() || r.times.size() < d->size()) continue;
    const std::size_t k = step_of_minimum(*d);
    Scatter mark{{r.times[k]}, {(*d)[k]}, colour, ""};
    mark.marker = Scatter::Circle;
    cell.scatters.push_back(mark);
  }
  // The first field tells which axis the value belongs to: true for a y value, as here and for the
  // band's bounds, false for an x value, as for the cursor's time.
  cell.ref_lines.push_back({true, 0.0, LineStyle::Dashed, Color::named("blue"), 0.5});
  if (look.band) {
    cell.ref_lines.push_back(
        {true, look.band->first, LineStyle::Dashed, Color::named("black"), 0.5});
    cell.ref_lines.push_back(
        {true, look.band->second, LineStyle::Dashed, Color::named("black"), 0.5});
  }
  if (cursor_time) cell.ref_lines.push_back({false, *cursor_time, LineStyle::Solid, kCursor, 0.5});
  label_axes(cell, "Time", "X distance between nearest node and ASIS");
  cell.legend.shown = true;
  cell.legend.place = Legend::Best;
  return cell;
}

PlotCell run_energies_cell(const GlstatRecord* g, std::optional<double> cursor_time) {
  PlotCell cell;
  label_axes(cell, "Time", "Energy");
  cell.title = "Energies";
  cell.title_size_pt = kLabelPt;
  // Returns with the title, the axis labels and a note, but no curves or cursor. Past this point
  // the time list has at least one entry, which the index search at the cursor relies on.
  if (g == nullptr || g->time.empty()) {
    cell.texts.push_back({"The binout holds no glstat", 0.5, 0.5, CornerText::Center,
                          CornerText::Center, kLabelPt, Color::named("black")});
    return cell;
  }
  using V = GlstatVariable;
  const struct {
    V variable;
    const char* label;
    Color colour;
    LineStyle style;
  } curves[] = {
      {V::Total, "Total", Color::named("black"), LineStyle::Solid},
      {V::Internal, "Internal", Color::rgb(0.12, 0.47, 0.71), LineStyle::Solid},
      {V::Kinetic, "Kinetic", Color::rgb(0.84, 0.15, 0.16), LineStyle::Solid},
      {V::Hourglass, "Hourglass", Color::rgb(1.0, 0.5, 0.05), LineStyle::Solid},
      {V::Sliding, "Sliding interface", Color::rgb(0.17, 0.63, 0.17), LineStyle::Solid},
      {V::ExternalWork, "External work", Color::rgb(0.58, 0.4, 0.74), LineStyle::Dashed},
  };
  for (const auto& c : curves) {
    if (!g->has(c.variable)) continue;
    Line line{g->time, (*g)[c.variable], c.style, c.colour, c.label};
    line.width_pt = 1.2;
    cell.lines.push_back(std::move(line));
  }
  if (g->has(V::EnergyRatio)) {
    const std::vector<double>& ratio = (*g)[V::EnergyRatio];
    const auto [low, high] = std::minmax_element(ratio.begin(), ratio.end());
    std::string text = fmt::format("energy ratio {:.4g} to {:.4g}", *low, *high);
    if (cursor_time) {
      // The state at or just before the cursor.
      const auto at = std::upper_bound(g->time.begin(), g->time.end(), *cursor_time);
      // upper_bound finds the first time after the cursor, and the state wanted is the one before
      // it. With times 0, 1, 2 and the cursor at 1.5 it finds index 2, so k is 1; a cursor exactly
      // at 1 also gives 1. A cursor before the first time takes state 0, one past the end the last
      // state. The times must ascend, and the ratio must run parallel to them because k indexes
      // both.
      const std::size_t k =
          at == g->time.begin() ? 0 : static_cast<std::size_t>(at - g->time.begin()) - 1;
      text += fmt::format("; {:.4g} at the cursor", ratio[k]);
    }
    cell.texts.push_back(
        {text, 0.02, 0.98, CornerText::Left, CornerText::Top, kTickPt, Color::named("black")});
  }
  if (cursor_time) cell.ref_lines.push_back({false, *cursor_time, LineStyle::Solid, kCursor, 0.5});
  cell.legend.shown = true;
  cell.legend.place = Legend::Best;
  return cell;
}

// Gives 0 for a step outside the side's node list or the geometry's times, which looks the same as
// a true distance of 0. A caller that must tell them apart checks the step first, as run_side_cell
// does for the nodes.
double drawn_distance(const RunRecord& r, const RunGeometry& g, Side side, std::size_t step) {
  const auto& nodes = r.nodes(side);
  if (step >= nodes.size() || step >= g.times.size()) return 0;
  return g.distance(side, step, nodes[step]);
}

// The step must be one the geometry holds, because belt and ASIS points are read with it directly;
// only the record's node lists may be shorter. The reach must come from side_reach with the same
// top_view, or its second extent belongs to the other coordinate.
PlotCell run_side_cell(const RunRecord& r, const RunGeometry& g, const RunViewLook& look,
                       const SideReach& reach, double aspect) {
  PlotCell cell;
  const std::size_t step = look.step;
  const bool top = look.top_view;
  Scatter belt{{}, {}, kBelt, "Lap belt"};
  belt.size_pt = 4;
  for (std::size_t k = 0; k < g.belt_ids.size(); ++k) {
    belt.x.push_back(g.belt_at(step, k).x);
    belt.y.push_back(up(g.belt_at(step, k), top));
  }
  cell.scatters.push_back(belt);
  for (const Side s : kBothSides) {
    const struct {
      const Point3* asis;
      const std::vector<std::int64_t>* nodes;
      Color colour;
      const char* name;
    } side = {s == Side::Left ? &g.left_asis[step] : &g.right_asis[step], &r.nodes(s),
              s == Side::Left ? kLeft : kRight, side_title(s)};
    const double height = up(*side.asis, top);
    Scatter asis{{side.asis->x}, {height}, side.colour, fmt::format("{} ASIS", side.name)};
    asis.marker = Scatter::Square;
    asis.size_pt = 7;
    cell.scatters.push_back(asis);
    // The ASIS point is already in the cell by now. A side with no node recorded at this step, or
    // whose node is not among the belt ids (index -1 below), keeps that point but gets no
    // highlighted node, distance line or label.
    if (step >= side.nodes->size()) continue;
    const std::int64_t id = (*side.nodes)[step];
    const std::size_t k = g.belt_index(id);
    if (k == static_cast<std::size_t>(-1)) continue;
    const Point3& node = g.belt_at(step, k);
    Scatter used{
        {node.x}, {up(node, top)}, side.colour, fmt::format("{} belt node {}", side.name, id)};
    used.marker = Scatter::Circle;
    used.size_pt = 9;
    cell.scatters.push_back(used);
    // The distance: along x, from the belt node to the ASIS, at the ASIS's height.
    Line d{{std::min(node.x, side.asis->x), std::max(node.x, side.asis->x)},
           {height, height},
           LineStyle::Dashed,
           side.colour,
           ""};
    d.width_pt = 1.2;
    cell.lines.push_back(d);
    // The higher line's label above it, the lower's below (left above at
    // equal heights): whatever the heights, the two labels never overlap.
    const double other = up(s == Side::Left ? g.right_asis[step] : g.left_asis[step], top);
    const bool above = s == Side::Left ? height >= other : height > other;
    // Centred between node and ASIS: x 12 and 5 put it at 8.5. The alignment names the edge of the
    // text that touches the line, so Bottom puts the label above it and Top below.
    CornerText label{shown_number(drawn_distance(r, g, s, step)),
                     (node.x + side.asis->x) / 2,
                     height,
                     CornerText::Center,
                     above ? CornerText::Bottom : CornerText::Top,
                     kLabelPt,
                     side.colour};
    // Makes the position count in the axes' own units, since it is computed from node and ASIS
    // coordinates.
    label.at_data = true;
    cell.texts.push_back(label);
  }
  // Centred on the two ASIS points, as large as belt and pelvis ever reach
  // around them, with equal scales.
  const Point3 c = centre(g, step);
  // A margin of a tenth of the larger reach. The tiny constant keeps the axis ranges from
  // collapsing to zero width when the reach is 0 both ways.
  const double pad = 0.1 * std::max(reach.x, reach.up) + 1e-9;
  // A floor above zero, since the next step divides by the aspect.
  const double w = std::max(aspect, 1e-3);
  // The data units the view's height spans; its width spans w times as many, which makes the
  // scales equal. The direction needing more room decides. With reach 90 along x, 40 up and w = 2,
  // the pad is 9, x needs 2 * 99 / 2 = 99 and up needs 2 * 49 = 98, so 99 wins: x runs 99 to each
  // side of the centre, the other axis 49.5.
  const double per_unit = std::max(2 * (reach.x + pad) / w, 2 * (reach.up + pad));
  cell.x.limits = std::pair{c.x - per_unit * w / 2, c.x + per_unit * w / 2};
  cell.y.limits = std::pair{up(c, top) - per_unit / 2, up(c, top) + per_unit / 2};
  const char* frame = g.local ? "local" : "global";
  label_axes(cell, fmt::format("x ({})", frame), fmt::format("{} ({})", top ? "y" : "z", frame));
  cell.legend.shown = true;
  cell.legend.place = Legend::Outside;  // belt and pelvis fill the view
  return cell;
}

std::string run_facts(const RunRecord& r, const std::string& folder,
                      const std::string& keyword_file) {
  const ResultRow& row = r.row;
  std::string text =
      fmt::format("Run {}\nRun folder: {}\nKeyword file: {}\n\n", row.run, folder, keyword_file);
  const auto or_none = [](const std::string& s) { return s.empty() ? std::string("none") : s; };
  for (const Side side : kBothSides) {
    const std::vector<double>& d = r.distances(side);
    const std::vector<std::int64_t>& nodes = r.nodes(side);
    text += fmt::format("{} side\n  observed: {}\n  prediction: {} ({})\n", side_title(side),
                        or_none(cell_text(row.observed(side))), to_text(row.prediction(side)),
                        or_none(to_text(row.score(side))));
    if (!d.empty() && r.times.size() >= d.size()) {
      // The value printed comes from the result row, its time and node from the first smallest
      // entry of the history, so they agree only if row and history stem from the same evaluation.
      // The node list may be shorter than the history; then the time stands without a node.
      const std::size_t k = step_of_minimum(d);
      text += fmt::format("  minimal distance: {} at t = {}", shown_number(row.minimum(side)),
                          shown_number(r.times[k]));
      if (k < nodes.size()) text += fmt::format(", belt node {}", nodes[k]);
      text += "\n";
    }
    text += "\n";
  }
  text += "Warnings:";
  if (r.warnings.empty()) text += " none";
  for (const RunWarning& w : r.warnings) text += "\n  " + w.text;
  return text;
}

Figure run_view_figure(const RunRecord& record, const RunGeometry& geometry,
                       const RunViewLook& look, const SideReach& reach, double side_aspect,
                       const std::string& facts, double width_in, double height_in) {
  Figure f(3, 1);
  f.width_in = width_in;
  f.height_in = height_in;
  f.dpi = 100;
  f.title = fmt::format("Run {}", record.row.run);
  f.notes = facts;
  const std::optional<double> cursor =
      look.step < geometry.times.size() ? std::optional(geometry.times[look.step]) : std::nullopt;
  f.at(0, 0) = run_histories_cell(record, look, cursor);
  // A null pointer stands for a run without glstat and makes the energies cell show its note
  // instead of curves.
  f.at(1, 0) = run_energies_cell(geometry.glstat ? &*geometry.glstat : nullptr, cursor);
  f.at(2, 0) = run_side_cell(record, geometry, look, reach, side_aspect);
  return f;
}

}  // namespace sm
