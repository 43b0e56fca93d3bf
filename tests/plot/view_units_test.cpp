// The plot window's pure parts: its view history and where the figure goes.
#include <gtest/gtest.h>

#include "plot/fitting.h"
#include "plot/view_history.h"

namespace sm {
namespace {

View zoomed(double x) { return {{0, x, -1, 1}, {0, x, -1, 1}}; }

TEST(ViewHistory, BackForwardAndANewViewDropsTheForwardOnes) {
  ViewHistory h(zoomed(10));
  EXPECT_EQ(h.back(), nullptr);  // nowhere to go yet
  EXPECT_EQ(h.forward(), nullptr);
  h.record(zoomed(5));
  h.record(zoomed(5));  // the same view once
  h.record(zoomed(2));
  EXPECT_EQ(h.size(), 3u);
  ASSERT_NE(h.back(), nullptr);
  EXPECT_EQ(h.shown(), zoomed(5));
  EXPECT_EQ(*h.back(), zoomed(10));
  EXPECT_EQ(h.back(), nullptr);
  EXPECT_EQ(*h.forward(), zoomed(5));
  // From the middle, a new view replaces what lay forward.
  h.record(zoomed(7));
  EXPECT_EQ(h.size(), 3u);
  EXPECT_EQ(h.forward(), nullptr);
  EXPECT_EQ(*h.back(), zoomed(5));
  EXPECT_EQ(h.home(), zoomed(10));
}

TEST(Fitting, LargestWholeScaleCentredOrOwnSize) {
  struct Case {
    QSize canvas;
    bool fitted, shown;
    double scale;
    QRect rect;
  };
  const QSize figure(1000, 600);
  const Case cases[] = {
      // Width limits: letterboxed top and bottom.
      {{500, 600}, true, true, 0.5, QRect(0, 150, 500, 300)},
      // Height limits: letterboxed left and right.
      {{2000, 300}, true, true, 0.5, QRect(750, 0, 500, 300)},
      // Room for more than its own size: drawn larger.
      {{2000, 1200}, true, true, 2.0, QRect(0, 0, 2000, 1200)},
      // Not on screen yet: between 0.1 and 1 until the canvas has its size.
      {{2000, 1200}, true, false, 1.0, QRect(500, 300, 1000, 600)},
      {{0, 0}, true, true, 0.1, QRect(0, 0, 100, 60)},
      // At its own size in a smaller canvas: from the corner, scrolled.
      {{500, 300}, false, true, 1.0, QRect(0, 0, 1000, 600)},
  };
  for (const Case& c : cases) {
    const Placement p = place_figure(figure, c.canvas, c.fitted, c.shown);
    EXPECT_DOUBLE_EQ(p.scale, c.scale) << c.canvas.width() << "x" << c.canvas.height();
    EXPECT_EQ(p.rect, c.rect) << c.canvas.width() << "x" << c.canvas.height();
  }
}

}  // namespace
}  // namespace sm
