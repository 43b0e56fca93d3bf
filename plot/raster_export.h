// The pieces of writing a raster figure (PNG, BMP, JPEG), apart so that its
// bands can be drawn in several processes and joined in one file.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "figures/figure_formats.h"
#include "plot/banded_drawing.h"
#include "plot/row_writer.h"

class QString;

namespace sm {

struct Figure;

// Drawn in pixels, in bands.
inline bool is_raster(FigureFormat format) { return figure_format_info(format).raster; }

// A figure laid out at w x h on a screen of the given dots per inch, drawn at
// `scale` into width x height pixels.
struct RasterGeometry {
  int w = 0;
  int h = 0;
  double scale = 1;
  int width = 0;
  int height = 0;
};
RasterGeometry raster_geometry(const Figure& figure, double logical_dpi);

// Whether the format's writer takes rows of this geometry encoded as its file
// holds them (RowWriter::write_encoded_rows): PNG's, unless tiny.
bool takes_encoded_rows(FigureFormat format, const RasterGeometry& geometry);

// The writer of the raster format into `file`, created or truncated.
std::unique_ptr<RowWriter> open_raster_file(FigureFormat format, const QString& file,
                                            const RasterGeometry& geometry, int dots_per_inch);

// Lays the figure out and draws the share's bands into `out` (the GUI thread).
void draw_raster(const Figure& figure, double logical_dpi, int band_rows, RowWriter& out,
                 const std::function<void(int done, int total)>& progress = {},
                 BandShare share = {});

}  // namespace sm
