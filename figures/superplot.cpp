/*
 * Lays out a grid of run cells and fills them one at a time. superplot_grid makes the empty figure
 * with its shared sizes and labels, and draw_run_cell then adds one run's curves, reference lines,
 * legend and marks to the cell it is given. Both take the same SuperplotLook. Lines and texts are
 * appended, so drawing into a cell twice would double them.
 */
#include "figures/superplot.h"

#include <cmath>

namespace sm {

Figure superplot_grid(int runs, const SuperplotLook& look) {
  // No runs still give one cell, which also keeps ro above zero for the division below.
  const int n = std::max(runs, 1);
  const int ro = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
  // Division rounded up: 5 runs give ro = 3 and co = (5 + 2) / 3 = 2, so one of the six cells
  // stays empty.
  const int co = (n + ro - 1) / ro;
  Figure fig(ro, co);
  fig.width_in = 5.0 * ro;
  fig.height_in = 3.0 * co;
  fig.dpi = 200;
  fig.share_y = true;
  fig.title = look.title;
  fig.title_size_pt = kSuperplotBigTitleFontsize;
  for (PlotCell& cell : fig.cells) {
    cell.y.label = look.y_label;
    cell.x.label = kSuperplotXLabel;
    cell.x.label_size_pt = cell.y.label_size_pt = kSuperplotAxisLabelFontsize;
    cell.x.ticks.label_size_pt = cell.y.ticks.label_size_pt = kSuperplotTicklabelFontsize;
    cell.grid.x = cell.grid.y = true;
  }
  return fig;
}

void draw_run_cell(PlotCell& cell, const RunRecord& record, const SuperplotLook& look,
                   const Color& left_colour, const Color& right_colour) {
  cell.lines.push_back({record.times, record.left, LineStyle::Dotted, left_colour, "Left"});
  cell.lines.push_back({record.times, record.right, LineStyle::Solid, right_colour, "Right"});
  if (look.band) {
    // The positive bound first, as the band has always been drawn.
    cell.ref_lines.push_back(
        {true, look.band->second, LineStyle::Dashed, Color::named("black"), 1.0});
    cell.ref_lines.push_back(
        {true, look.band->first, LineStyle::Dashed, Color::named("black"), 1.0});
  }
  cell.ref_lines.push_back({true, 0.0, LineStyle::Dashed, Color::named("blue"), 1.0});
  cell.title = std::to_string(record.row.run);
  cell.title_size_pt = kSuperplotSmallTitleFontsize;
  cell.legend.shown = true;
  cell.legend.place = Legend::LowerLeft;
  cell.legend.shadow = true;
  cell.legend.white_face = true;
  // Only Observed::Yes earns a mark; for every other label the corner stays empty.
  const auto is_yes = [](const Cell& c) { return observed_label(c) == Observed::Yes; };
  if (is_yes(record.row.left_observed)) {
    cell.texts.push_back({"*", 0, 1, CornerText::Left, CornerText::Top,
                          kSuperplotAnnotationFontsize, Color::named("black")});
  }
  if (is_yes(record.row.right_observed)) {
    cell.texts.push_back({"o", 1, 1, CornerText::Right, CornerText::Top,
                          kSuperplotAnnotationFontsize, Color::named("black")});
  }
}

}  // namespace sm
