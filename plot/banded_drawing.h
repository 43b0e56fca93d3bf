// Raster figures drawn a band of rows at a time, so a figure far larger than
// memory allows (a superplot of hundreds of cells) is never held whole.
#pragma once

#include <functional>
#include <vector>

class QCustomPlot;

namespace sm {

class KeptLayoutPlot;
class RowWriter;

// The rows of each band of an image `width` x `height` pixels: `requested`
// when positive, else bands of 64 MiB; never more than the image's rows.
int band_rows_for(int width, int height, int requested);

// Where the bands of `plot` (laid out, drawn at `scale` into `height` rows)
// begin, followed by `height`. A band holds at most twice `band_rows` rows
// and ends, where it can, on a row that cuts no cell's axes: a cell that two
// bands reach is drawn in both, and its curves are most of a figure's cost.
// Elsewhere bands are `band_rows` rows.
std::vector<int> plan_bands(const QCustomPlot& plot, double scale, int height, int band_rows);

// Which bands one drawer draws: `first`, `first + step`, ... (several
// processes share a figure's bands this way).
struct BandShare {
  int first = 0;
  int step = 1;
};

// Draws `plot`, laid out at w x h, at `scale` into `out`, in the bands
// plan_bands makes of `band_rows` (band_rows_for). The file holds exactly the pixels of the figure
// drawn in one piece; with a share, `out` hears only the share's bands, in
// order. IOError with the cause when the canvas cannot be had or a write
// fails. `progress` (when given) hears the rows done of all after each band.
void draw_in_bands(KeptLayoutPlot& plot, int w, int h, double scale, int band_rows, RowWriter& out,
                   const std::function<void(int done, int total)>& progress = {},
                   BandShare share = {});

}  // namespace sm
