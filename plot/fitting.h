// Where the plot window puts the figure: fitted into the canvas at the
// largest scale that shows it whole, centred (letterboxed), or at its own size.
#pragma once

#include <QRect>
#include <QSize>

namespace sm {

struct Placement {
  double scale = 1;  // 1 at the figure's own size
  QRect rect;        // within the canvas
};

// `figure` is the figure's own size in pixels, `canvas` the room there is;
// `shown` tells whether the canvas is on screen yet. Before that (or with no
// room) the fitting scale is kept between 0.1 and 1 until the real size is known.
Placement place_figure(QSize figure, QSize canvas, bool fitted, bool shown);

}  // namespace sm
