/*
 * Scales by the tighter of the two ratios and centres: 800x600 in 1000x600 gives scale 1 at x=100.
 */
#include "plot/fitting.h"

#include <algorithm>

namespace sm {

Placement place_figure(QSize figure, QSize canvas, bool fitted, bool shown) {
  double s = 1.0;
  if (fitted) {
    s = std::min(static_cast<double>(canvas.width()) / figure.width(),
                 static_cast<double>(canvas.height()) / figure.height());
    if (!(s > 0) || !shown) s = std::min(1.0, std::max(s, 0.1));
  }
  const QSize size(std::max(1, qRound(figure.width() * s)),
                   std::max(1, qRound(figure.height() * s)));
  // A figure larger than the canvas starts at 0, as a negative offset would cut it off.
  return {s, QRect(QPoint(std::max(0, (canvas.width() - size.width()) / 2),
                          std::max(0, (canvas.height() - size.height()) / 2)),
                   size)};
}

}  // namespace sm
