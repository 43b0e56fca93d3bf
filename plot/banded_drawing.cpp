#include "plot/banded_drawing.h"

#include <fmt/format.h>
#include <qcustomplot.h>

#include <QPaintEngine>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "base/errors.h"
#include "plot/band_canvas.h"
#include "plot/figure_plot.h"
#include "plot/row_writer.h"
#include "plot/shared_margin_group.h"

namespace sm {

namespace {

// Images up to this size are drawn in one piece; larger ones in bands.
constexpr std::int64_t kBandBytes = 64 << 20;
// How far beyond a band's rows a cell is reached (in the plot's units): the
// toolkit moves each clip up a pixel; a margin keeps edges whole.
constexpr double kReach = 2;

// Curves and marks are clipped to their cell's axes, and a cell's axes,
// ticks, labels and legend lie within its outer rectangle: cells the band
// does not reach draw nothing in it and are left out, which keeps a band's
// cost to its own cells. What was shown is shown again on destruction.
class CellsOutsideHidden {
 public:
  CellsOutsideHidden(QCustomPlot& plot, const QRectF& band) {
    const QRectF reach = band.adjusted(0, -kReach, 0, kReach);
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

// A band starts white: the plot's own white background, which drawing
// would fill over the whole band again, is left out while it is drawn (the
// same pixels: white over white). Any other background is drawn.
class WhiteBackgroundLeftOut {
 public:
  explicit WhiteBackgroundLeftOut(KeptLayoutPlot& plot)
      : plot_(plot), brush_(plot.background_brush()) {
    left_out_ = brush_.style() == Qt::SolidPattern && brush_.color() == QColor(Qt::white);
    if (left_out_) plot_.setBackground(QBrush(Qt::NoBrush));
  }
  ~WhiteBackgroundLeftOut() {
    if (left_out_) plot_.setBackground(brush_);
  }
  WhiteBackgroundLeftOut(const WhiteBackgroundLeftOut&) = delete;
  WhiteBackgroundLeftOut& operator=(const WhiteBackgroundLeftOut&) = delete;

 private:
  KeptLayoutPlot& plot_;
  QBrush brush_;
  bool left_out_ = false;
};

}  // namespace

std::vector<int> plan_bands(const QCustomPlot& plot, double scale, int height, int band_rows) {
  band_rows = std::max(1, band_rows);
  // The rows no band may end above: a band ending at such a row and the
  // next would both reach the cell's axes.
  std::vector<std::pair<double, double>> crossed;
  for (const QCPAxisRect* rect : plot.axisRects()) {
    if (!rect->visible()) continue;
    const QRectF r(rect->rect());
    crossed.emplace_back(scale * (r.top() - kReach), scale * (r.bottom() + kReach));
  }
  // Overlapping spans joined, in order.
  std::sort(crossed.begin(), crossed.end());
  std::vector<std::pair<double, double>> spans;
  for (const auto& s : crossed) {
    if (!spans.empty() && s.first < spans.back().second) {
      spans.back().second = std::max(spans.back().second, s.second);
    } else {
      spans.push_back(s);
    }
  }
  // The last row at or above `row` that no span holds strictly inside.
  const auto clean_at_or_above = [&](int row) {
    for (;;) {
      auto it = std::lower_bound(spans.begin(), spans.end(), static_cast<double>(row),
                                 [](const auto& s, double r) { return s.first < r; });
      if (it == spans.begin()) return row;
      --it;
      if (static_cast<double>(row) >= it->second) return row;
      row = static_cast<int>(std::floor(it->first));
    }
  };
  std::vector<int> tops{0};
  for (int top = 0; top < height;) {
    int end = static_cast<int>(std::min<std::int64_t>(height, top + 2LL * band_rows));
    if (end < height) {
      end = clean_at_or_above(end);
      if (end <= top) end = std::min(height, top + band_rows);
    }
    tops.push_back(end);
    top = end;
  }
  return tops;
}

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
  {
    const SharedMarginGroup::Pass pass(plot);
    for (const auto phase :
         {QCPLayoutElement::upPreparation, QCPLayoutElement::upMargins, QCPLayoutElement::upLayout})
      plot.plotLayout()->update(phase);
  }
  // Every band keeps that layout: drawing would lay the plot out again, the
  // same way (the same rectangles and ticks: the same pixels).
  struct Unkept {
    KeptLayoutPlot& plot;
    ~Unkept() { plot.keep_layout(false); }
  } unkept{plot};
  plot.keep_layout(true);
  const std::vector<int> tops = plan_bands(plot, scale, height, band_rows);
  const int bands = static_cast<int>(tops.size()) - 1;
  for (int b = share.first; b < bands; b += share.step) {
    const int top = tops[static_cast<std::size_t>(b)];
    const int rows = tops[static_cast<std::size_t>(b) + 1] - top;
    out.begin_band(top, rows, b + share.step < bands);
    QImage band = canvas.white_rows(top, rows);
    // Every band is drawn on the whole canvas, clipped to its rows: the
    // toolkit then rounds edges and lays out dash patterns as for the whole
    // image, which it does not when the origin moves or the canvas is cut to
    // the band. A pixel in two opposite corners keeps the clip's bounds those
    // of the canvas (the dasher works within them); the corner pixels are
    // drawn again with their own bands.
    canvas.image().paintEngine()->setSystemClip(QRegion(0, top, width, rows) + QRegion(0, 0, 1, 1) +
                                                QRegion(width - 1, height - 1, 1, 1));
    const CellsOutsideHidden culled(plot, QRectF(0, top / scale, w, rows / scale));
    const WhiteBackgroundLeftOut background(plot);
    QCPPainter painter(&canvas.image());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(scale, scale);
    plot.toPainter(&painter, w, h);
    painter.end();
    out.write_rows(band, rows);
    canvas.release(top, rows);
    if (progress) progress(top + rows, height);
  }
  out.finish();
}

}  // namespace sm
