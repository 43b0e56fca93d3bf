#include "plot/figure_export.h"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <qcustomplot.h>
#include <unistd.h>

#include <QPdfWriter>
#include <QSvgGenerator>
#include <filesystem>

#include "binout/errors.h"
#include "engine/figure.h"
#include "plot/figure_renderer.h"

namespace sm {

namespace {

namespace fs = std::filesystem;

std::string extension_of(const std::string& path) {
  std::string ext = fs::path(path).extension().string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

bool write_figure(const Figure& figure, const std::string& ext, const QString& file) {
  QCustomPlot plot;
  const double logical = QPixmap(1, 1).logicalDpiY();
  const int w = qRound(figure.width_in * logical);
  const int h = qRound(figure.height_in * logical);
  plot.resize(w, h);
  render_figure(figure, plot);
  const double scale = figure.dpi / logical;
  if (ext == ".png") return plot.savePng(file, w, h, scale, -1, figure.dpi, QCP::ruDotsPerInch);
  if (ext == ".jpg" || ext == ".jpeg")
    return plot.saveJpg(file, w, h, scale, 95, figure.dpi, QCP::ruDotsPerInch);
  if (ext == ".bmp") return plot.saveBmp(file, w, h, scale, figure.dpi, QCP::ruDotsPerInch);
  if (ext == ".pdf") {
    // savePdf enlarges fonts by 4/3: draw into a writer of the true page size.
    QPdfWriter writer(file);
    writer.setPageSize(QPageSize(QSizeF(figure.width_in, figure.height_in), QPageSize::Inch));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setResolution(qRound(logical));
    writer.setCreator("submarining");
    QCPPainter painter(&writer);
    if (!painter.isActive()) return false;
    plot.toPainter(&painter, w, h);
    return painter.end();
  }
  QSvgGenerator svg;
  svg.setFileName(file);
  svg.setSize(QSize(w, h));
  svg.setViewBox(QRect(0, 0, w, h));
  svg.setResolution(qRound(logical));
  svg.setTitle(QString::fromStdString(figure.title));
  QCPPainter painter(&svg);
  if (!painter.isActive()) return false;
  plot.toPainter(&painter, w, h);
  return painter.end();
}

}  // namespace

const std::vector<std::string>& supported_figure_extensions() {
  static const std::vector<std::string> extensions = {".png", ".jpg", ".jpeg",
                                                      ".bmp", ".pdf", ".svg"};
  return extensions;
}

void save_fig(const Figure& figure, const std::string& path) {
  const std::string ext = extension_of(path);
  const auto& known = supported_figure_extensions();
  if (std::find(known.begin(), known.end(), ext) == known.end()) {
    throw ValueError(
        fmt::format("Cannot save the figure as {}: the file name must end in one of {}.", path,
                    fmt::join(known, ", ")));
  }
  // Drawn beside the target and renamed over it: a failure leaves no partial file.
  const fs::path target(path);
  const fs::path temp =
      target.parent_path() / fmt::format(".{}.{}.tmp", target.filename().string(), ::getpid());
  std::error_code ec;
  if (!write_figure(figure, ext, QString::fromStdString(temp.string()))) {
    fs::remove(temp, ec);
    throw IOError(fmt::format("cannot write the figure {}", path));
  }
  fs::rename(temp, target, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove(temp, ignored);
    throw IOError(fmt::format("cannot write the figure {}: {}", path, ec.message()));
  }
}

}  // namespace sm
