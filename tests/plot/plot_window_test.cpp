// The plot window's toolbar, driven headless through its actions and the mouse.
#include "plot/plot_window.h"

#include <gtest/gtest.h>
#include <qcustomplot.h>

#include <QAction>
#include <QRegularExpression>
#include <QTest>
#include <filesystem>

#include "tests/temp_dir.h"

namespace sm {
namespace {

class FakeDialogs : public PlotDialogs {
 public:
  std::optional<std::string> answer;
  std::vector<std::string> errors;
  std::optional<std::string> save_file_name(QWidget*, const std::string&) override {
    return answer;
  }
  void show_error(QWidget*, const std::string& title, const std::string& text) override {
    errors.push_back(title + ": " + text);
  }
};

Figure two_cells() {
  Figure f(1, 2);
  f.width_in = 8;
  f.height_in = 3;
  f.share_y = true;
  for (PlotCell& c : f.cells)
    c.lines.push_back({{0, 1, 2}, {0, 5, 10}, LineStyle::Solid, Color::named("red"), "L"});
  return f;
}

TEST(PlotWindow, HomeBackForwardAfterZoom) {
  auto dialogs = std::make_shared<FakeDialogs>();
  PlotWindow w(two_cells(), nullptr, dialogs);
  w.show();
  w.plot()->replot();  // lays out the axis rects
  EXPECT_EQ(w.windowTitle(), "Analysis Plot");
  QCPAxis* x0 = w.plot()->axisRects()[0]->axis(QCPAxis::atBottom);
  QCPAxis* y1 = w.plot()->axisRects()[1]->axis(QCPAxis::atLeft);
  const QCPRange original_x = x0->range();
  const QCPRange original_y = y1->range();
  // A zoom by rectangle in the first cell.
  w.action("zoom")->trigger();
  EXPECT_EQ(w.plot()->selectionRectMode(), QCP::srmZoom);
  const QRect r = w.plot()->axisRects()[0]->rect();
  QTest::mousePress(w.plot(), Qt::LeftButton, {}, r.center() - QPoint(20, 20));
  QTest::mouseMove(w.plot(), r.center());
  QTest::mouseRelease(w.plot(), Qt::LeftButton, {}, r.center() + QPoint(20, 20));
  QCoreApplication::processEvents();
  const QCPRange zoomed_x = x0->range();
  EXPECT_LT(zoomed_x.size(), original_x.size());
  EXPECT_LT(y1->range().size(), original_y.size());  // the y axis is shared
  w.action("home")->trigger();
  EXPECT_EQ(x0->range(), original_x);
  EXPECT_EQ(y1->range(), original_y);
  w.action("back")->trigger();
  EXPECT_EQ(x0->range(), zoomed_x);
  w.action("forward")->trigger();
  EXPECT_EQ(x0->range(), original_x);
  // Pan and zoom exclude each other.
  w.action("pan")->trigger();
  EXPECT_FALSE(w.action("zoom")->isChecked());
  EXPECT_TRUE(w.plot()->interactions().testFlag(QCP::iRangeDrag));
}

TEST(PlotWindow, CoordinatesUnderTheCursor) {
  PlotWindow w(two_cells(), nullptr, std::make_shared<FakeDialogs>());
  w.show();
  w.plot()->replot();
  QCPAxisRect* rect = w.plot()->axisRects()[1];
  const QPoint at(static_cast<int>(rect->axis(QCPAxis::atBottom)->coordToPixel(1.0)),
                  static_cast<int>(rect->axis(QCPAxis::atLeft)->coordToPixel(5.0)));
  QMouseEvent move(QEvent::MouseMove, at, w.plot()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QCoreApplication::sendEvent(w.plot(), &move);
  // "x=...  y=..." within a pixel of (1, 5).
  const QStringList parts = w.coordinates().split(QRegularExpression("[ =]+"), Qt::SkipEmptyParts);
  ASSERT_EQ(parts.size(), 4) << w.coordinates().toStdString();
  EXPECT_NEAR(parts[1].toDouble(), 1.0, 0.02);
  EXPECT_NEAR(parts[3].toDouble(), 5.0, 0.1);
}

TEST(PlotWindow, SaveThroughTheDialogsAndTwoWindowsAtOnce) {
  test::TempDir dir;
  auto dialogs = std::make_shared<FakeDialogs>();
  const Figure f = two_cells();
  PlotWindow a(f, nullptr, dialogs);
  PlotWindow b(f, nullptr, dialogs);
  dialogs->answer = dir.file("saved.svg");
  a.action("save")->trigger();
  EXPECT_TRUE(std::filesystem::exists(dir.file("saved.svg")));
  dialogs->answer = dir.file("saved.gif");
  b.action("save")->trigger();
  ASSERT_EQ(dialogs->errors.size(), 1u);
  EXPECT_NE(dialogs->errors[0].find(".png"), std::string::npos);
  dialogs->answer.reset();  // cancelled
  a.action("save")->trigger();
  EXPECT_EQ(dialogs->errors.size(), 1u);
}

}  // namespace
}  // namespace sm
