// A figure with every kind of element the model has, for the tests of its
// bytes (the codec) and of its drawing (the drawer).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "figures/figure.h"

namespace sm::test {

// Every kind of element the model has, with values a cut or shifted byte would change.
inline Figure every_element(int cells) {
  Figure f((cells + 1) / 2, 2);
  f.width_in = 6.5;
  f.height_in = 4.25;
  f.dpi = 90;
  f.title = "Überschrift: Pelvis \"left\"";
  f.share_y = true;
  f.share_x_by_row = true;
  f.separator_at = 0.4;
  f.notes = "Run 3\n  observed: Yes";
  for (int k = 0; k < cells; ++k) {
    PlotCell& c = f.cells[static_cast<std::size_t>(k)];
    c.title = "Run " + std::to_string(k + 1);
    c.title_pad_pt = 2.5;
    c.x = {"Time [ms]", 7, std::pair{0.0, 120.0}, {Ticks::Every, 20, {}, 5, 0}};
    c.y.ticks = {Ticks::Auto, 0, {{0.0, "no"}, {1.0, "yes"}}, 6, 45};
    c.grid = {true, k % 2 == 0, LineStyle::Dotted, Color::rgb(0.5, 0.25, 0.125), 0.5};
    std::vector<double> t, d;
    for (int i = 0; i < 50; ++i) {
      t.push_back(i * 2.5);
      d.push_back(30 - 0.5 * i + k);
    }
    c.lines.push_back({t, d, LineStyle::Dashed, Color::named("orange"), "Left", 0.75});
    c.ref_lines.push_back({false, 42.0, LineStyle::Solid, Color::default_color(), 0.75});
    c.scatters.push_back({{1, 2, 3}, {0.5, -1.5, 2}, Color::named("blue"), "observed"});
    c.scatters.push_back({{2}, {1}, Color::named("red"), "", Scatter::Square, 9.5});
    // A series with no point (a kind of run none of the runs is) travels too.
    c.scatters.push_back({{}, {}, Color::named("green"), "none"});
    c.texts.push_back(
        {"*", 0.98, 0.02, CornerText::Right, CornerText::Bottom, 30, Color::named("grey")});
    c.texts.push_back(
        {"1.250", 40, 1.5, CornerText::Center, CornerText::Top, 8, Color::named("red"), true});
    c.legend = {true, Legend::UpperCenter, true, true, "Side", 0.8};
  }
  // A colour map with its scale beside a titled cell's axes, not the first cell's: the others
  // join the layout when all are made.
  Heatmap map;
  map.x1 = 120;
  map.y0 = -10;
  map.y1 = 40;
  map.nx = 4;
  map.ny = 3;
  map.values = {-2, -1, 0, 1, -1, 0, 1, 2, 0, 1, 2, 3};
  map.low = -2;
  map.high = 3;
  map.label = "margin [mm]";
  f.cells[cells > 1 ? 1 : 0].heatmap = map;
  return f;
}

}  // namespace sm::test
