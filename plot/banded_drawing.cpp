#include "plot/banded_drawing.h"

#include <fmt/format.h>
#include <qcustomplot.h>

#include <QPaintEngine>
#include <algorithm>
#include <cstdint>
#include <vector>

#include "base/errors.h"
#include "plot/band_canvas.h"
#include "plot/figure_plot.h"
#include "plot/row_writer.h"

namespace sm {

namespace {

// Images up to this size are drawn in one piece; larger ones in bands.
constexpr std::int64_t kBandBytes = 64 << 20;

// Curves and marks are clipped to their cell's axes, and a cell's axes,
// ticks, labels and legend lie within its outer rectangle: cells the band
// does not reach draw nothing in it and are left out, which keeps a band's
// cost to its own cells. What was shown is shown again on destruction.
class CellsOutsideHidden {
 public:
  CellsOutsideHidden(QCustomPlot& plot, const QRectF& band) {
    // The toolkit moves each clip up a pixel; a margin keeps edges whole.
    const QRectF reach = band.adjusted(0, -2, 0, 2);
    const auto hide_outside = [&](QCPLayerable* layerable, const QCPAxisRect* rect) {
      if (rect == nullptr || !layerable->visible() || QRectF(rect->rect()).intersects(reach))
        return;
      layerable->setVisible(false);
      hidden_.push_back(layerable);
    };
    for (int i = 0; i < plot.plottableCount(); ++i) {
      QCPAbstractPlottable* p = plot.plottable(i);
      if (p->keyAxis() != nullptr) hide_outside(p, p->keyAxis()->axisRect());
    }
    // A cell's axes, ticks, labels and legend lie within its outer rectangle.
    for (QCPAxisRect* rect : plot.axisRects()) {
      if (!rect->visible() || QRectF(rect->outerRect()).intersects(reach)) continue;
      rect->setVisible(false);
      hidden_.push_back(rect);
    }
    for (int i = 0; i < plot.itemCount(); ++i) {
      QCPAbstractItem* item = plot.item(i);
      if (item->clipToAxisRect()) hide_outside(item, item->clipAxisRect());
    }
  }
  ~CellsOutsideHidden() {
    for (QCPLayerable* layerable : hidden_) layerable->setVisible(true);
  }
  CellsOutsideHidden(const CellsOutsideHidden&) = delete;
  CellsOutsideHidden& operator=(const CellsOutsideHidden&) = delete;

 private:
  std::vector<QCPLayerable*> hidden_;
};

}  // namespace

int band_rows_for(int width, int height, int requested) {
  const int rows =
      requested > 0
          ? requested
          : static_cast<int>(std::max<std::int64_t>(1, kBandBytes / (4 * std::max(width, 1))));
  return std::max(1, std::min(rows, height));
}

void draw_in_bands(KeptLayoutPlot& plot, int w, int h, double scale, int band_rows, RowWriter& out,
                   const std::function<void(int done, int total)>& progress, BandShare share) {
  const int width = qRound(w * scale);
  const int height = qRound(h * scale);
  band_rows = band_rows_for(width, height, band_rows);
  BandCanvas canvas(width, height);
  if (canvas.image().isNull())
    throw IOError(fmt::format("no memory for an image of {} x {} pixels", width, height));
  // Lays the cells out where they will be drawn, as drawing does, to know
  // which cells each band reaches.
  plot.setViewport(QRect(0, 0, w, h));
  for (const auto phase :
       {QCPLayoutElement::upPreparation, QCPLayoutElement::upMargins, QCPLayoutElement::upLayout})
    plot.plotLayout()->update(phase);
  // The first band's drawing lays the plot out as drawing it whole does; the
  // others keep that layout (the same rectangles and ticks: the same pixels).
  struct Unkept {
    KeptLayoutPlot& plot;
    ~Unkept() { plot.keep_layout(false); }
  } unkept{plot};
  const int step_rows = band_rows * share.step;
  for (int top = share.first * band_rows; top < height; top += step_rows) {
    const int rows = std::min(band_rows, height - top);
    QImage band = canvas.rows(top, rows);
    band.fill(Qt::white);
    // Every band is drawn on the whole canvas, clipped to its rows: the
    // toolkit then rounds edges and lays out dash patterns as for the whole
    // image, which it does not when the origin moves or the canvas is cut to
    // the band. A pixel in two opposite corners keeps the clip's bounds those
    // of the canvas (the dasher works within them); the corner pixels are
    // drawn again with their own bands.
    canvas.image().paintEngine()->setSystemClip(QRegion(0, top, width, rows) + QRegion(0, 0, 1, 1) +
                                                QRegion(width - 1, height - 1, 1, 1));
    const CellsOutsideHidden culled(plot, QRectF(0, top / scale, w, rows / scale));
    QCPPainter painter(&canvas.image());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(scale, scale);
    plot.toPainter(&painter, w, h);
    painter.end();
    plot.keep_layout(true);
    out.write_rows(band, rows);
    canvas.release(top, rows);
    if (progress) progress(top + rows, height);
  }
  out.finish();
}

}  // namespace sm
