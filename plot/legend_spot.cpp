/*
 * Tries a legend at the preferred spot and then at nine fixed ones, and scores each by what it
 * would cover. Data points are converted to pixels through their axes, so the axes must be laid
 * out and their ranges set beforehand. Marks weigh more than line segments, and the order of
 * trying settles ties. The search ends early at a spot that covers nothing.
 */
#include "plot/legend_spot.h"

#include <qcustomplot.h>

#include <QLineF>
#include <QRectF>
#include <array>
#include <cmath>
#include <tuple>

namespace sm {

namespace {

constexpr Qt::Alignment kTop = Qt::AlignTop, kBottom = Qt::AlignBottom, kMiddle = Qt::AlignVCenter,
                        kLeft = Qt::AlignLeft, kRight = Qt::AlignRight, kCentre = Qt::AlignHCenter;

// The spots in the order they are tried after the preferred one: corners
// first (they hide least of a curve's middle), the centre last.
const std::array<Qt::Alignment, 9> kSpots = {kTop | kRight,   kTop | kLeft,      kBottom | kRight,
                                             kBottom | kLeft, kMiddle | kRight,  kMiddle | kLeft,
                                             kTop | kCentre,  kBottom | kCentre, kMiddle | kCentre};

// Aligns a box of the given size within the area, horizontally and vertically on their own; an
// axis without an edge flag is centred. With the area's centre at x 200, a legend 80 wide starts
// at 160.
QRect placed(const QRect& area, QSize size, Qt::Alignment at) {
  QRect r(QPoint(0, 0), size);
  if (at & kLeft) {
    r.moveLeft(area.left());
  } else if (at & kRight) {
    r.moveRight(area.right());
  } else {
    r.moveLeft(area.center().x() - size.width() / 2);
  }
  if (at & kTop) {
    r.moveTop(area.top());
  } else if (at & kBottom) {
    r.moveBottom(area.bottom());
  } else {
    r.moveTop(area.center().y() - size.height() / 2);
  }
  return r;
}

bool crosses(const QLineF& segment, const QRectF& box) {
  // A segment wholly inside the box meets none of its edges, so the ends are tested before the
  // edges.
  if (box.contains(segment.p1()) || box.contains(segment.p2())) return true;
  const QLineF edges[] = {{box.topLeft(), box.topRight()},
                          {box.topRight(), box.bottomRight()},
                          {box.bottomRight(), box.bottomLeft()},
                          {box.bottomLeft(), box.topLeft()}};
  for (const QLineF& e : edges)
    if (segment.intersects(e, nullptr) == QLineF::BoundedIntersection) return true;
  return false;
}

// A marker (a circle of `radius` around `at`) and a box meet.
bool touches(const QPointF& at, double radius, const QRectF& box) {
  // The distance from the marker's centre to the box along x, 0 when it lies between the sides.
  // For sides at 10 and 30, a centre at 5 gives 5, and one at 20 gives 0.
  const double dx = std::max({box.left() - at.x(), 0.0, at.x() - box.right()});
  const double dy = std::max({box.top() - at.y(), 0.0, at.y() - box.bottom()});
  return dx * dx + dy * dy <= radius * radius;
}

// What a spot hides: points and texts, then line segments.
struct Hidden {
  int marks = 0, segments = 0;
};

// Counts the segments between neighbouring finite points that meet the box. A point with gaps on
// both sides forms no segment and counts for nothing.
template <typename Container>
void add_segments(const Container& data, const QCPAxis* key, const QCPAxis* value,
                  const QRectF& box, Hidden& hidden) {
  bool have = false;
  QPointF last;
  for (auto it = data.constBegin(); it != data.constEnd(); ++it) {
    if (!std::isfinite(it->key) || !std::isfinite(it->value)) {
      have = false;  // a gap breaks the line
      continue;
    }
    const QPointF p(key->coordToPixel(it->key), value->coordToPixel(it->value));
    if (have && crosses(QLineF(last, p), box)) ++hidden.segments;
    last = p;
    have = true;
  }
}

// Graphs with a line and curves count by their segments; graphs without a line count by their
// markers, and texts count as marks too. Other plottables are ignored.
Hidden hidden_by(const QCPAxisRect& axes, const QRectF& box) {
  Hidden hidden;
  for (QCPAbstractPlottable* plottable : axes.plottables()) {
    const QCPAxis* key = plottable->keyAxis();
    const QCPAxis* value = plottable->valueAxis();
    if (auto* g = qobject_cast<QCPGraph*>(plottable)) {
      if (g->lineStyle() != QCPGraph::lsNone) {
        add_segments(*g->data(), key, value, box, hidden);
        continue;
      }
      // Half the marker's size plus a pixel of margin: a size of 6 gives a radius of 4.
      const double radius = g->scatterStyle().size() / 2 + 1;
      for (auto it = g->data()->constBegin(); it != g->data()->constEnd(); ++it) {
        if (!std::isfinite(it->key) || !std::isfinite(it->value)) continue;
        const QPointF p(key->coordToPixel(it->key), value->coordToPixel(it->value));
        if (touches(p, radius, box)) ++hidden.marks;
      }
    } else if (auto* c = qobject_cast<QCPCurve*>(plottable)) {
      add_segments(*c->data(), key, value, box, hidden);
    }
  }
  // The cell's own texts (a note, a ratio in a corner) are read, not hidden.
  QCustomPlot* plot = axes.parentPlot();
  for (int i = 0; plot != nullptr && i < plot->itemCount(); ++i) {
    auto* text = qobject_cast<QCPItemText*>(plot->item(i));
    // Items of the whole plot are listed here, so those clipped to other axes are skipped.
    if (text == nullptr || text->clipAxisRect() != &axes) continue;
    const QRectF drawn(text->topLeft->pixelPosition(), text->bottomRight->pixelPosition());
    if (drawn.intersects(box)) ++hidden.marks;
  }
  return hidden;
}

}  // namespace

QRect best_legend_spot(const QCPAxisRect& axes, QSize size, Qt::Alignment preferred) {
  const QRect area = axes.rect();
  QRect best = placed(area, size, preferred);
  // The largest possible mark count, so that the preferred spot, tried first, replaces it.
  std::tuple<int, int, int> least{std::numeric_limits<int>::max(), 0, 0};
  // Step -1 stands for the preferred spot. It may come up again among the nine, but then with a
  // higher k, so it cannot replace itself.
  for (int k = -1; k < static_cast<int>(kSpots.size()); ++k) {
    const Qt::Alignment at = k < 0 ? preferred : kSpots[static_cast<std::size_t>(k)];
    const QRect spot = placed(area, size, at);
    const Hidden h = hidden_by(axes, QRectF(spot));
    // Tuples compare from left to right: 0 marks and 5 segments beat 1 mark and no segments. With
    // both equal, the lower k wins, which puts the preferred spot ahead.
    const std::tuple<int, int, int> score{h.marks, h.segments, k};
    if (score < least) {
      least = score;
      best = spot;
    }
    // Later spots have a higher k, so none could score below this one.
    if (h.marks == 0 && h.segments == 0) break;  // nothing hidden: the first such spot
  }
  return best;
}

}  // namespace sm
