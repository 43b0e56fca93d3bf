/*
 * Sizes a figure in pixels, picks a row writer by file extension and draws the figure into it in
 * bands. Drawing works the geometry out again, so the writer must be opened with that of the same
 * figure and logical dpi.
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

bool is_raster_extension(const std::string& ext) {
  return ext == ".png" || ext == ".bmp" || ext == ".jpg" || ext == ".jpeg";
}

bool takes_encoded_rows(const std::string& ext, const RasterGeometry& g) {
  return ext == ".png" && png_takes_encoded_rows(g.width, g.height);
}

// Pixels come from the rounded logical size: 6.4 in at 96 logical and 300 figure dpi gives w =
// 614, scale = 3.125, width = 1919, not 1920.
RasterGeometry raster_geometry(const Figure& figure, double logical_dpi) {
  RasterGeometry g;
  g.w = qRound(figure.width_in * logical_dpi);
  g.h = qRound(figure.height_in * logical_dpi);
  g.scale = figure.dpi / logical_dpi;
  g.width = qRound(g.w * g.scale);
  g.height = qRound(g.h * g.scale);
  return g;
}

// Extensions other than .png and .bmp, even unknown ones, get the JPEG writer; is_raster_extension
// tells them apart.
std::unique_ptr<RowWriter> open_raster_file(const std::string& ext, const QString& file,
                                            const RasterGeometry& g, int dots_per_inch) {
  if (ext == ".png") return png_row_writer(file, g.width, g.height, dots_per_inch);
  if (ext == ".bmp") return bmp_row_writer(file, g.width, g.height, dots_per_inch);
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
