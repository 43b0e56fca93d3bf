#include "plot/figure_export.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <qcustomplot.h>
#include <unistd.h>

#include <QBuffer>
#include <QPdfWriter>
#include <QSvgGenerator>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "base/errors.h"
#include "base/markup_text.h"
#include "base/output_transaction.h"
#include "base/write_all.h"
#include "figures/figure.h"
#include "figures/figure_formats.h"
#include "plot/figure_plot.h"
#include "plot/figure_renderer.h"
#include "plot/raster_export.h"

namespace sm {

namespace {

namespace fs = std::filesystem;

// SVG output has no clip paths: points outside a cell's fixed limits would be
// drawn across its neighbours, so they are left out there.
Figure clipped_to_limits(Figure figure) {
  for (PlotCell& cell : figure.cells) {
    for (Scatter& s : cell.scatters) {
      Scatter kept = s;
      kept.x.clear();
      kept.y.clear();
      kept.runs.clear();
      kept.titles.clear();
      for (std::size_t i = 0; i < s.x.size(); ++i) {
        const bool in_x =
            !cell.x.limits || (s.x[i] >= cell.x.limits->first && s.x[i] <= cell.x.limits->second);
        const bool in_y =
            !cell.y.limits || (s.y[i] >= cell.y.limits->first && s.y[i] <= cell.y.limits->second);
        if (in_x && in_y) {
          kept.x.push_back(s.x[i]);
          kept.y.push_back(s.y[i]);
          if (i < s.runs.size()) kept.runs.push_back(s.runs[i]);
          if (i < s.titles.size()) kept.titles.push_back(s.titles[i]);
        }
      }
      s = std::move(kept);
    }
  }
  return figure;
}

// Over each named point of the figure, a circle a pointer finds: invisible,
// with the point's run (data-run) and its title. The drawer lays the points
// out; the circles are where it put them.
std::string point_layer(QCustomPlot& plot) {
  std::string layer;
  for (int i = 0; i < plot.graphCount(); ++i) {
    QCPGraph* g = plot.graph(i);
    const auto* tag = static_cast<const Scatter*>(g->property(kScatterProperty).value<void*>());
    if (tag == nullptr) continue;
    const Scatter& s = *tag;
    if (s.runs.empty() && s.titles.empty()) continue;
    const QRect area = g->keyAxis()->axisRect()->rect();
    const double r = std::max(3.0, g->scatterStyle().size() / 2 + 1);
    for (std::size_t k = 0; k < s.x.size(); ++k) {
      const double px = g->keyAxis()->coordToPixel(s.x[k]);
      const double py = g->valueAxis()->coordToPixel(s.y[k]);
      if (!area.adjusted(-1, -1, 1, 1).contains(QPoint(qRound(px), qRound(py)))) continue;
      layer += fmt::format(
          "<circle cx=\"{:.2f}\" cy=\"{:.2f}\" r=\"{:.1f}\" fill=\"#000\" "
          "fill-opacity=\"0\"",
          px, py, r);
      if (k < s.runs.size()) layer += fmt::format(" data-run=\"{}\"", s.runs[k]);
      layer += ">";
      if (k < s.titles.size()) layer += "<title>" + escaped(s.titles[k]) + "</title>";
      layer += "</circle>\n";
    }
  }
  return layer.empty() ? layer : "<g class=\"points\">\n" + layer + "</g>\n";
}

// The file a vector writer writes into. Every byte is written, short writes
// retried, and the first failure kept with the system's reason: a file too
// large or a full device fails the figure instead of leaving it cut (QFile
// reports neither a short write nor, after one, any error at all).
class VectorFile : public QIODevice {
 public:
  explicit VectorFile(const std::string& path) {
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) throw IOError(std::strerror(errno));
    QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
  }
  // Closes the descriptor when finish() was not reached. Bytes still pending are dropped, so a
  // complete file needs finish().
  ~VectorFile() override {
    if (fd_ >= 0) ::close(fd_);
  }
  VectorFile(const VectorFile&) = delete;
  VectorFile& operator=(const VectorFile&) = delete;
  QIODevice& device() { return *this; }
  // A write failure is reported before a failed painting because it carries the system's reason.
  // fd_ is cleared before the close, so the destructor cannot close the descriptor a second time
  // when close() fails.
  void finish(bool painted) {
    drain();
    if (!failure_.empty()) throw IOError(failure_);
    if (!painted) throw IOError("the figure could not be drawn");
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) throw IOError(std::strerror(errno));
  }

 protected:
  qint64 readData(char*, qint64) override { return -1; }
  // Accepted bytes may only be queued: after writes of 40000 and 30000 bytes, the second brings
  // pending_ to 70000, past the 65536 of kChunk, and both go out together.
  qint64 writeData(const char* data, qint64 size) override {
    if (!failure_.empty()) return -1;
    pending_.append(data, static_cast<std::size_t>(size));
    if (pending_.size() >= kChunk) drain();
    return failure_.empty() ? size : -1;
  }

 private:
  static constexpr std::size_t kChunk = 1 << 16;
  // Runs inside the toolkit's painting calls, which exceptions must not cross, so the error is
  // stored as text. Once it is set, later drains do nothing and the first reason stays.
  void drain() {
    if (pending_.empty() || !failure_.empty()) return;
    try {
      write_all(fd_, pending_);
    } catch (const IOError& e) {
      failure_ = e.what();
    }
    pending_.clear();
  }

  int fd_ = -1;
  std::string pending_;
  std::string failure_;
};

void write_figure(const Figure& model, FigureFormat format, const QString& file, int band_rows,
                  double logical, const std::function<void(int, int)>& progress) {
  if (is_raster(format)) {
    const auto out = open_raster_file(format, file, raster_geometry(model, logical), model.dpi);
    draw_raster(model, logical, band_rows, *out, progress);
    return;
  }
  const Figure figure = format == FigureFormat::Svg ? clipped_to_limits(model) : model;
  const FigurePlot plot;
  const int w = qRound(figure.width_in * logical);
  const int h = qRound(figure.height_in * logical);
  plot->resize(w, h);
  render_figure(figure, *plot, RenderContext{1.0, logical});
  VectorFile out(file.toStdString());
  bool painted = false;
  if (format == FigureFormat::Pdf) {
    // savePdf enlarges fonts by 4/3: draw into a writer of the true page size.
    QPdfWriter writer(&out.device());
    writer.setPageSize(QPageSize(QSizeF(figure.width_in, figure.height_in), QPageSize::Inch));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setResolution(qRound(logical));
    writer.setCreator("submarining");
    QCPPainter painter(&writer);
    if (painter.isActive()) {
      plot->toPainter(&painter, w, h);
      painted = painter.end();
    }
  } else {
    // Drawn into memory first: the points' layer goes in before its end.
    QBuffer drawn;
    drawn.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&drawn);
    svg.setSize(QSize(w, h));
    svg.setViewBox(QRect(0, 0, w, h));
    svg.setResolution(qRound(logical));
    svg.setTitle(QString::fromStdString(figure.title));
    QCPPainter painter(&svg);
    if (painter.isActive()) {
      plot->toPainter(&painter, w, h);
      painted = painter.end();
    }
    QByteArray bytes = drawn.data();
    const std::string layer = point_layer(*plot);
    const qsizetype end = bytes.lastIndexOf("</svg>");
    if (!layer.empty() && end >= 0)
      bytes.insert(end, layer.data(), static_cast<qsizetype>(layer.size()));
    if (out.device().write(bytes) != bytes.size()) painted = false;
  }
  out.finish(painted);
}

}  // namespace

void draw_figure_file(const Figure& figure, const std::string& path,
                      const FigureFileOptions& options) {
  const std::string& name = options.shown_as.empty() ? path : options.shown_as;
  const FigureFormat format = figure_format(path, name);
  try {
    write_figure(figure, format, QString::fromStdString(path), options.band_rows,
                 options.logical_dpi, options.progress);
  } catch (const IOError& e) {
    throw IOError(fmt::format("cannot write the figure {}: {}", name, e.what()));
  }
}

void save_fig(const Figure& figure, const std::string& path, const FigureFileOptions& options) {
  FigureFileOptions named = options;
  if (named.shown_as.empty()) named.shown_as = path;
  (void)figure_format(path, named.shown_as);  // refused before anything is written
  OutputTransaction out;
  draw_figure_file(figure, out.add(path, "the figure"), named);
  out.commit();
}

}  // namespace sm
