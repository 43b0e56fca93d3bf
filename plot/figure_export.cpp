#include "plot/figure_export.h"

#include <fmt/format.h>
#include <qcustomplot.h>

#include <QFile>
#include <QPdfWriter>
#include <QSvgGenerator>
#include <filesystem>

#include "base/errors.h"
#include "base/output_transaction.h"
#include "figures/figure.h"
#include "figures/figure_formats.h"
#include "plot/banded_drawing.h"
#include "plot/bmp_row_writer.h"
#include "plot/figure_renderer.h"
#include "plot/jpeg_row_writer.h"
#include "plot/png_row_writer.h"

namespace sm {

namespace {

namespace fs = std::filesystem;

// SVG output has no clip paths: points outside a cell's fixed limits would be
// drawn across its neighbours, so they are left out there.
Figure clipped_to_limits(Figure figure) {
  for (PlotCell& cell : figure.cells) {
    for (Scatter& s : cell.scatters) {
      Scatter kept{{}, {}, s.color, s.label};
      for (std::size_t i = 0; i < s.x.size(); ++i) {
        const bool in_x =
            !cell.x.limits || (s.x[i] >= cell.x.limits->first && s.x[i] <= cell.x.limits->second);
        const bool in_y =
            !cell.y.limits || (s.y[i] >= cell.y.limits->first && s.y[i] <= cell.y.limits->second);
        if (in_x && in_y) {
          kept.x.push_back(s.x[i]);
          kept.y.push_back(s.y[i]);
        }
      }
      s = std::move(kept);
    }
  }
  return figure;
}

// A file opened for a vector writer, so that its failures keep their reason.
class VectorFile {
 public:
  explicit VectorFile(const QString& path) : file_(path) {
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate))
      throw IOError(file_.errorString().toStdString());
  }
  QFile& device() { return file_; }
  void finish(bool painted) {
    if (file_.error() != QFileDevice::NoError) throw IOError(file_.errorString().toStdString());
    if (!painted) throw IOError("the figure could not be drawn");
    if (!file_.flush()) throw IOError(file_.errorString().toStdString());
    file_.close();
    if (file_.error() != QFileDevice::NoError) throw IOError(file_.errorString().toStdString());
  }

 private:
  QFile file_;
};

void write_figure(const Figure& model, const std::string& ext, const QString& file, int band_rows,
                  double logical) {
  const Figure figure = ext == ".svg" ? clipped_to_limits(model) : model;
  QCustomPlot plot;
  const int w = qRound(figure.width_in * logical);
  const int h = qRound(figure.height_in * logical);
  plot.resize(w, h);
  render_figure(figure, plot, RenderContext{1.0, logical});
  const double scale = figure.dpi / logical;
  if (ext == ".png" || ext == ".bmp" || ext == ".jpg" || ext == ".jpeg") {
    const int width = qRound(w * scale);
    const int height = qRound(h * scale);
    const auto out = ext == ".png"   ? png_row_writer(file, width, height, figure.dpi)
                     : ext == ".bmp" ? bmp_row_writer(file, width, height, figure.dpi)
                                     : jpeg_row_writer(file, width, height, figure.dpi, 95);
    draw_in_bands(plot, w, h, scale, band_rows, *out);
    return;
  }
  VectorFile out(file);
  bool painted = false;
  if (ext == ".pdf") {
    // savePdf enlarges fonts by 4/3: draw into a writer of the true page size.
    QPdfWriter writer(&out.device());
    writer.setPageSize(QPageSize(QSizeF(figure.width_in, figure.height_in), QPageSize::Inch));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setResolution(qRound(logical));
    writer.setCreator("submarining");
    QCPPainter painter(&writer);
    if (painter.isActive()) {
      plot.toPainter(&painter, w, h);
      painted = painter.end();
    }
  } else {
    QSvgGenerator svg;
    svg.setOutputDevice(&out.device());
    svg.setSize(QSize(w, h));
    svg.setViewBox(QRect(0, 0, w, h));
    svg.setResolution(qRound(logical));
    svg.setTitle(QString::fromStdString(figure.title));
    QCPPainter painter(&svg);
    if (painter.isActive()) {
      plot.toPainter(&painter, w, h);
      painted = painter.end();
    }
  }
  out.finish(painted);
}

}  // namespace

void draw_figure_file(const Figure& figure, const std::string& path,
                      const FigureFileOptions& options) {
  const std::string& name = options.shown_as.empty() ? path : options.shown_as;
  const std::string ext = figure_extension(path, name);
  try {
    write_figure(figure, ext, QString::fromStdString(path), options.band_rows, options.logical_dpi);
  } catch (const IOError& e) {
    throw IOError(fmt::format("cannot write the figure {}: {}", name, e.what()));
  }
}

void save_fig(const Figure& figure, const std::string& path, const FigureFileOptions& options) {
  FigureFileOptions named = options;
  if (named.shown_as.empty()) named.shown_as = path;
  (void)figure_extension(path, named.shown_as);  // refused before anything is written
  OutputTransaction out;
  draw_figure_file(figure, out.add(path, "the figure"), named);
  out.commit();
}

}  // namespace sm
