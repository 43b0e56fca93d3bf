// Where a legend inside its axes hides nothing: of the nine spots along the
// axes' edges, at their corners and in their centre, the one that covers no
// point and no text and crosses the fewest line segments. Chosen at every
// layout, so that it holds at any size the figure is drawn or shown at.
#pragma once

#include <QRect>
#include <QSize>
#include <Qt>

class QCPAxisRect;

namespace sm {

// The spot for a legend of `size` in `axes`, laid out already; `preferred`
// (a corner or edge of the inset layout) wins among equals.
QRect best_legend_spot(const QCPAxisRect& axes, QSize size, Qt::Alignment preferred);

}  // namespace sm
