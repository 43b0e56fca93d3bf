// Turns the plain figure model into a QCustomPlot layout.
#pragma once

#include <QFont>

class QCustomPlot;

namespace sm {

struct Figure;

// The sizes a figure is laid out with, passed down to everything that draws
// it, also later: sizes in points become pixels at the screen's logical
// resolution (read once on the GUI thread) times the scale it is shown at.
struct RenderContext {
  double scale = 1.0;       // 1 for the figure at its own size in inches
  double logical_dpi = 96;  // of the screen the toolkit lays text out for

  double px(double points) const { return points * scale * logical_dpi / 72.0; }
  QFont font(double points, bool bold = false) const {
    QFont f("DejaVu Sans");
    f.setPointSizeF(points * scale);
    f.setBold(bold);
    return f;
  }
};

// The property of a scatter's graph that holds the model's Scatter (its
// address), for what is drawn over the points afterwards.
inline constexpr const char* kScatterProperty = "sm_scatter";

// Clears `plot` and lays out the figure: title, a grid of axis rects with
// their curves, reference lines, texts, scatter points and legends, for a
// plot drawn at the figure's size in inches times the context's scale.
void render_figure(const Figure& figure, QCustomPlot& plot, const RenderContext& context);

}  // namespace sm
