/*
 * Works out a raster figure's pixel size, opens the writer for its format and draws the figure
 * into that writer in bands. raster_geometry is the shared ground. The file is opened with the
 * size it gives, while draw_raster works that out again, so both must start from the same figure
 * and logical dots per inch.
 */
#include "plot/raster_export.h"

#include <qcustomplot.h>

#include "figures/figure.h"
#include "plot/bmp_row_writer.h"
#include "plot/figure_plot.h"
#include "plot/figure_renderer.h"
#include "plot/jpeg_row_writer.h"
#include "plot/png_row_writer.h"

namespace sm {

bool takes_encoded_rows(FigureFormat format, const RasterGeometry& g) {
  return format == FigureFormat::Png && png_takes_encoded_rows(g.width, g.height);
}

RasterGeometry raster_geometry(const Figure& figure, double logical_dpi) {
  RasterGeometry g;
  g.w = qRound(figure.width_in * logical_dpi);
  g.h = qRound(figure.height_in * logical_dpi);
  g.scale = figure.dpi / logical_dpi;
  // The pixels follow from the rounded logical size, not from the inches: 3.33 in at 96 logical
  // dpi is w = 320, and for 300 dpi the scale 3.125 makes 1000 pixels, not 999.
  g.width = qRound(g.w * g.scale);
  g.height = qRound(g.h * g.scale);
  return g;
}

std::unique_ptr<RowWriter> open_raster_file(FigureFormat format, const QString& file,
                                            const RasterGeometry& g, int dots_per_inch) {
  switch (format) {
    case FigureFormat::Png:
      return png_row_writer(file, g.width, g.height, dots_per_inch);
    case FigureFormat::Bmp:
      return bmp_row_writer(file, g.width, g.height, dots_per_inch);
    case FigureFormat::Jpeg:
    case FigureFormat::Pdf:  // not raster: never asked for
    case FigureFormat::Svg:
      break;
  }
  return jpeg_row_writer(file, g.width, g.height, dots_per_inch, 95);
}

void draw_raster(const Figure& figure, double logical_dpi, int band_rows, RowWriter& out,
                 const std::function<void(int done, int total)>& progress, BandShare share) {
  const RasterGeometry g = raster_geometry(figure, logical_dpi);
  const FigurePlot plot;
  plot->resize(g.w, g.h);
  render_figure(figure, *plot, RenderContext{1.0, logical_dpi});
  draw_in_bands(*plot, g.w, g.h, g.scale, band_rows, out, progress, share);
}

}  // namespace sm
