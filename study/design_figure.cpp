/*
 * Draws a design study as figures of scatter cells and risk maps. design_figure lays out one row
 * per side, with a cell per parameter from against_parameter and a last one from risk_map_cell;
 * next_runs_figure shows the two risk maps alone, with the proposed runs. risk_map_cell takes its
 * predictions from side_means, so the map shows whichever model was chosen for that side. In a
 * cell runs_at has to come before proposed_at, since the first replaces the cell's scatters and
 * the second appends to them.
 */
#include "study/design_figure.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "figures/contour.h"
#include "results/shown_number.h"

namespace sm {

namespace {

constexpr int kMapCells = 60;  // along each axis of a risk map

void look(PlotCell& cell, const std::string& title, const std::string& x, const std::string& y) {
  cell.title = title;
  cell.title_size_pt = 9;
  cell.x.label = x;
  cell.y.label = y;
  cell.x.label_size_pt = cell.y.label_size_pt = 8;
  cell.x.ticks.label_size_pt = cell.y.ticks.label_size_pt = 7;
  cell.grid.x = cell.grid.y = true;
  // The runs spread over whole cells: the cells share one legend above them.
  cell.legend.shown = true;
  cell.legend.place = Legend::Atop;
}

void note(PlotCell& cell, const std::string& text) {
  cell.texts.push_back(
      {text, 0.5, 0.5, CornerText::Center, CornerText::Center, 8, Color::named("black")});
}

bool observed_yes(const Cell& cell) { return observed_label(cell) == Observed::Yes; }

// The runs at (x, y): by predicted class, those observed to submarine ringed.
void runs_at(PlotCell& cell, const DesignStudy& d, bool left, const std::vector<double>& x,
             const std::vector<double>& y, const std::string& x_name, const std::string& y_name) {
  // x and y are matched to d.rows by index, so they need one value per row in that order. An
  // observed run is entered twice: as a point of its predicted class and as a larger mark at the
  // same place, which is how a wrong prediction shows.
  Scatter yes{{}, {}, Color::named("red"), "predicted: yes"};
  Scatter no{{}, {}, Color::named("green"), "predicted: no"};
  Scatter observed{{}, {}, Color::named("black"), "observed: Yes", Scatter::Circle, 8};
  yes.size_pt = no.size_pt = 4.5;
  for (std::size_t i = 0; i < d.rows.size(); ++i) {
    const ResultRow& r = d.rows[i];
    const bool predicted = (left ? r.left_prediction : r.right_prediction) == Prediction::Yes;
    const std::string title =
        fmt::format("Run {}: {} {}, {} {}, predicted {}", r.run, x_name, shown_number(x[i]), y_name,
                    shown_number(y[i]), predicted ? "yes" : "no");
    Scatter& into = predicted ? yes : no;
    into.x.push_back(x[i]);
    into.y.push_back(y[i]);
    into.runs.push_back(r.run);
    into.titles.push_back(title);
    if (observed_yes(left ? r.left_observed : r.right_observed)) {
      observed.x.push_back(x[i]);
      observed.y.push_back(y[i]);
    }
  }
  // This assignment drops whatever scatters the cell had before.
  cell.scatters = {yes, no, observed};
}

// The runs proposed, as squares over the runs made.
void proposed_at(PlotCell& cell, const std::vector<ProposedRun>& proposed,
                 const std::vector<std::string>& names, std::size_t a,
                 const std::vector<double>& y) {
  // The caller has already reduced the proposed runs to heights y, one per run in the same order;
  // a is the index of the parameter on the x axis. Returning early keeps an empty "proposed" entry
  // out of the cell's scatters.
  if (proposed.empty()) return;
  Scatter s{{}, {}, Color::named("blue"), "proposed", Scatter::Square, 5};
  for (std::size_t i = 0; i < proposed.size(); ++i) {
    s.x.push_back(proposed[i].x[a]);
    s.y.push_back(y[i]);
    s.runs.push_back(proposed[i].run);
    // The title lists the parameters in the table's order, as in "Proposed run 12: A 1.5, B 3":
    // the comma comes before each name but the first.
    std::string title = fmt::format("Proposed run {}:", proposed[i].run);
    for (std::size_t j = 0; j < names.size(); ++j)
      title += fmt::format("{} {} {}", j ? "," : "", names[j], shown_number(proposed[i].x[j]));
    s.titles.push_back(std::move(title));
  }
  cell.scatters.push_back(std::move(s));
}

// Takes its own copy, so sorting leaves the caller's order alone. An even count averages the
// middle two: 9, 1, 4, 2 gives 3. No values give 0.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n == 0 ? 0.0 : n % 2 == 1 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

std::vector<double> column(const DesignStudy& d, std::size_t j) {
  std::vector<double> c;
  for (const auto& row : d.values) c.push_back(row[j]);
  return c;
}

PlotCell against_parameter(const DesignStudy& d, bool left, std::size_t j) {
  const DesignSide& s = left ? d.left : d.right;
  PlotCell cell;
  // The study keeps one entry per parameter here even when no correlation exists; the title then
  // goes without its rho.
  const auto& r = s.spearman[j];
  look(cell,
       fmt::format("{}: {}{}", left ? "Left" : "Right", d.parameters[j],
                   r ? fmt::format(" (rho {:.2f})", r->rho) : std::string()),
       d.parameters[j], "Minimal x distance");
  runs_at(cell, d, left, column(d, j), s.response, d.parameters[j], "minimal x distance");
  cell.ref_lines.push_back({true, 0.0, LineStyle::Dashed, Color::named("blue"), 0.6});
  return cell;
}

}  // namespace

PlotCell risk_map_cell(const DesignStudy& d, bool left, const std::vector<ProposedRun>& proposed) {
  const DesignSide& s = left ? d.left : d.right;
  PlotCell cell;
  // A side without a surface still gets a titled cell, with the study's reason written in its
  // middle, so the figure keeps its layout.
  if (!s.surface || s.ranking.empty()) {
    look(cell, fmt::format("{}: risk map", left ? "Left" : "Right"), "", "");
    note(cell, s.note.value_or("no surface"));
    return cell;
  }
  const stats::Surface& f = *s.surface;
  // Ranked names come from d.parameters, so the search finds them; an unknown name would give an
  // index one past the end.
  const auto index = [&d](const std::string& name) {
    return static_cast<std::size_t>(std::find(d.parameters.begin(), d.parameters.end(), name) -
                                    d.parameters.begin());
  };
  // Parameters that are not on an axis are held at the median of the runs made. Each point
  // evaluated below starts as a copy of this one.
  std::vector<double> base(d.parameters.size());
  for (std::size_t j = 0; j < base.size(); ++j) base[j] = median(column(d, j));
  const std::size_t a = index(s.ranking[0]);
  if (s.ranking.size() < 2) {
    // One parameter: the surface as a curve over it.
    look(cell, fmt::format("{}: predicted minimal x distance", left ? "Left" : "Right"),
         d.parameters[a], "Minimal x distance");
    Line curve{{}, {}, LineStyle::Solid, Color::named("blue"), to_text(s.model), 1.2};
    std::vector<std::vector<double>> points;
    // Counting up to and including kMapCells gives 61 points, so the curve covers both ends of the
    // fitted range.
    for (int k = 0; k <= kMapCells; ++k) {
      std::vector<double> x = base;
      x[a] = f.low[a] + (f.high[a] - f.low[a]) * k / kMapCells;
      curve.x.push_back(x[a]);
      points.push_back(std::move(x));
    }
    curve.y = side_means(s, points);
    cell.lines.push_back(curve);
    runs_at(cell, d, left, column(d, a), s.response, d.parameters[a], "minimal x distance");
    std::vector<std::vector<double>> at;
    at.reserve(proposed.size());
    for (const ProposedRun& r : proposed) at.push_back(r.x);
    // A proposed run has no distance yet, so it is placed at the height the model predicts for it,
    // which puts it on the curve.
    proposed_at(cell, proposed, d.parameters, a, side_means(s, at));
    cell.ref_lines.push_back({true, 0.0, LineStyle::Solid, Color::named("black"), 0.8});
    return cell;
  }
  const std::size_t b = index(s.ranking[1]);
  look(cell, fmt::format("{}: risk map (others at their medians)", left ? "Left" : "Right"),
       d.parameters[a], d.parameters[b]);
  Heatmap map;
  map.x0 = f.low[a];
  map.x1 = f.high[a];
  map.y0 = f.low[b];
  map.y1 = f.high[b];
  map.nx = map.ny = kMapCells;
  // The floor keeps the colour range from having no width when the predictions are all 0.
  double reach = 1e-9;
  std::vector<std::vector<double>> points;
  // The x index runs fastest, so the value at (ix, iy) lies at iy * nx + ix.
  for (int iy = 0; iy < kMapCells; ++iy) {
    for (int ix = 0; ix < kMapCells; ++ix) {
      std::vector<double> x = base;
      // Dividing by kMapCells - 1 puts the first and last points on the ends of the range: from 0
      // to 118 the step is 2 and the sixtieth point is 118.
      x[a] = map.x0 + (map.x1 - map.x0) * ix / (kMapCells - 1);
      x[b] = map.y0 + (map.y1 - map.y0) * iy / (kMapCells - 1);
      points.push_back(std::move(x));
    }
  }
  map.values = side_means(s, points);
  for (const double v : map.values) reach = std::max(reach, std::abs(v));
  // The range is symmetric, so that 0 lies at the middle of the colours: predictions from -3 to 8
  // give -8 to 8.
  map.low = -reach;
  map.high = reach;
  map.label = "Predicted minimal x distance";
  Line zero = contour(map.values, map.nx, map.ny, map.x0, map.x1, map.y0, map.y1, 0.0);
  zero.color = Color::named("black");
  zero.width_pt = 1.5;
  zero.label = "boundary (0)";
  cell.lines.push_back(zero);
  if (d.band) {
    for (const double level : {d.band->first, d.band->second}) {
      Line l = contour(map.values, map.nx, map.ny, map.x0, map.x1, map.y0, map.y1, level);
      l.color = Color::named("black");
      l.style = LineStyle::Dashed;
      l.width_pt = 0.8;
      // With two different levels the lower one carries the label and the other an empty one, so
      // the band is named once.
      l.label = level == d.band->first ? "critical band" : "";
      cell.lines.push_back(l);
    }
  }
  // The contours above read map.values, so the map may be moved into the cell only after them.
  cell.heatmap = std::move(map);
  runs_at(cell, d, left, column(d, a), column(d, b), d.parameters[a], d.parameters[b]);
  std::vector<double> ys;
  ys.reserve(proposed.size());
  for (const ProposedRun& r : proposed) ys.push_back(r.x[b]);
  proposed_at(cell, proposed, d.parameters, a, ys);
  // The view ends where the map ends; a run beyond the fitted range would lie outside it.
  cell.x.limits = std::pair{f.low[a], f.high[a]};
  cell.y.limits = std::pair{f.low[b], f.high[b]};
  return cell;
}

Figure next_runs_figure(const DesignStudy& d, const std::vector<ProposedRun>& proposed,
                        double share) {
  Figure f(1, 2);
  f.width_in = 9.6;
  f.height_in = 4.6;
  f.dpi = 100;
  f.title = fmt::format("{}: {} runs proposed; expected misclassified share {} before them",
                        d.indicator_name, proposed.size(), shown_number(share));
  f.at(0, 0) = risk_map_cell(d, true, proposed);
  f.at(0, 1) = risk_map_cell(d, false, proposed);
  return f;
}

Figure design_figure(const DesignStudy& d) {
  // The extra column is for the risk map. With 4 parameters the figure has 5 columns and is 18.8
  // inches wide; with none, the risk map cell stands alone in each row.
  const int p = static_cast<int>(d.parameters.size());
  Figure f(2, p + 1);
  f.width_in = 3.6 * (p + 1) + 0.8;
  f.height_in = 7.2;
  f.dpi = 100;
  f.title = fmt::format("{}: minimal distances over the design parameters", d.indicator_name);
  for (int row = 0; row < 2; ++row) {
    const bool left = row == 0;
    for (int j = 0; j < p; ++j)
      f.at(row, j) = against_parameter(d, left, static_cast<std::size_t>(j));
    f.at(row, p) = risk_map_cell(d, left);
  }
  return f;
}

Figure design_figure(const std::vector<DesignStudy>& studies) {
  if (studies.size() == 1) return design_figure(studies.front());
  std::vector<Figure> each;
  int columns = 1;
  for (const DesignStudy& d : studies) {
    each.push_back(design_figure(d));
    // The widest study sets the column count. A study with fewer parameters leaves the cells to
    // its right as they were constructed.
    columns = std::max(columns, each.back().columns);
  }
  Figure f(2 * static_cast<int>(each.size()), columns);
  f.dpi = 100;
  f.title = "Minimal distances over the design parameters, every indicator";
  for (std::size_t k = 0; k < each.size(); ++k) {
    f.width_in = std::max(f.width_in, each[k].width_in);
    f.height_in += each[k].height_in;
    for (int row = 0; row < 2; ++row) {
      for (int c = 0; c < each[k].columns; ++c) {
        PlotCell cell = each[k].at(row, c);
        // Each block's cells say whose they are.
        if (c == 0) cell.title = studies[k].indicator_name + " — " + cell.title;
        // Study k takes rows 2k and 2k + 1, so the third study, k = 2, fills rows 4 and 5.
        f.at(2 * static_cast<int>(k) + row, c) = std::move(cell);
      }
    }
  }
  return f;
}

}  // namespace sm
