// Raster figures drawn a band of rows at a time, so a figure far larger than
// memory allows (a superplot of hundreds of cells) is never held whole.
#pragma once

#include <functional>

class QCustomPlot;

namespace sm {

class RowWriter;

// Draws `plot`, laid out at w x h, at `scale` into `out`, `band_rows` rows at
// a time; 0 picks bands of 64 MiB. The file holds exactly the pixels of the
// figure drawn in one piece. IOError with the cause when the canvas cannot be
// had or a write fails. `progress` (when given) hears the rows done of all
// after each band.
void draw_in_bands(QCustomPlot& plot, int w, int h, double scale, int band_rows, RowWriter& out,
                   const std::function<void(int done, int total)>& progress = {});

}  // namespace sm
