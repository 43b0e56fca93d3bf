// Turns the plain figure model into a QCustomPlot layout.
#pragma once

class QCustomPlot;

namespace sm {

struct Figure;

// Clears `plot` and lays out the figure: title, a grid of axis rects with
// their curves, reference lines, texts, scatter points and legends. Sizes in
// points assume the plot is drawn at the figure's size in inches times
// `scale`: fonts, pens, marks and spacing all scale with it.
void render_figure(const Figure& figure, QCustomPlot& plot, double scale = 1.0);

}  // namespace sm
