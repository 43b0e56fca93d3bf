// The plot window's toolbar, driven headless through its actions and the mouse.
#include "plot/plot_window.h"

#include <gtest/gtest.h>
#include <qcustomplot.h>

#include <QAction>
#include <QElapsedTimer>
#include <QImage>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <filesystem>

#include "tests/temp_dir.h"

namespace sm {
namespace {

// Answers the Save button's question; records the errors shown.
class FakeDialogs : public Dialogs {
 public:
  std::optional<std::string> answer;
  std::vector<std::string> errors;
  std::optional<QString> choose_figure_file(QWidget*, const QString&) override {
    if (!answer) return std::nullopt;
    return QString::fromStdString(*answer);
  }
  void error(QWidget*, const QString& title, const QString& text) override {
    errors.push_back((title + ": " + text).toStdString());
  }
  // The plot window asks nothing else.
  void information(QWidget*, const QString&, const QString&) override { ADD_FAILURE(); }
  bool ask_yes_no(QWidget*, const QString&, const QString&) override {
    ADD_FAILURE();
    return false;
  }
  std::optional<QString> choose_directory(QWidget*) override {
    ADD_FAILURE();
    return std::nullopt;
  }
  std::optional<QString> choose_file(QWidget*, const QStringList&) override {
    ADD_FAILURE();
    return std::nullopt;
  }
  std::optional<QString> choose_save_file(QWidget*, const QString&) override {
    ADD_FAILURE();
    return std::nullopt;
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

// Shown, laid out for its canvas, and drawn.
void settle(PlotWindow& w) {
  w.show();
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  w.plot()->replot();
}

TEST(PlotWindow, HomeBackForwardAfterZoom) {
  auto dialogs = std::make_shared<FakeDialogs>();
  PlotWindow w(two_cells(), nullptr, dialogs);
  settle(w);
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
  settle(w);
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
  // Drawn by the drawer process while the window's loop turns.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !a.saving(); }, 20000));
  EXPECT_TRUE(std::filesystem::exists(dir.file("saved.svg")));
  dialogs->answer = dir.file("saved.gif");
  b.action("save")->trigger();
  ASSERT_EQ(dialogs->errors.size(), 1u);
  EXPECT_NE(dialogs->errors[0].find(".png"), std::string::npos);
  dialogs->answer.reset();  // cancelled
  a.action("save")->trigger();
  EXPECT_EQ(dialogs->errors.size(), 1u);
}

// The superplot of 12 runs: 4 x 3 cells of 20 x 9 inches at 200 dpi.
Figure twelve_runs() {
  Figure f(4, 3);
  f.width_in = 20;
  f.height_in = 9;
  f.dpi = 200;
  f.share_y = true;
  f.title = "Nearest Node Global - X distance between nearest node and ASIS vs time";
  for (std::size_t k = 0; k < 12; ++k) {
    PlotCell& c = f.cells[k];
    c.title = std::to_string(k + 1);
    c.lines.push_back({{0, 1, 2}, {3, -1, 2}, LineStyle::Dotted, Color::named("red"), "Left"});
    c.lines.push_back({{0, 1, 2}, {4, 2, 1}, LineStyle::Solid, Color::named("green"), "Right"});
    c.legend.shown = true;
    c.texts.push_back({"*", 0, 1, CornerText::Left, CornerText::Top, 40, Color::named("black")});
  }
  return f;
}

// Every cell's axis rectangle lies inside the canvas's visible area.
void expect_whole_figure_in_view(PlotWindow& w) {
  const QRect visible = w.canvas()->viewport()->rect();
  const QRect plot(w.plot()->mapTo(w.canvas()->viewport(), QPoint(0, 0)), w.plot()->size());
  EXPECT_TRUE(visible.contains(plot))
      << plot.x() << "," << plot.y() << " " << plot.width() << "x" << plot.height() << " in "
      << visible.width() << "x" << visible.height();
  ASSERT_EQ(w.plot()->axisRects().size(), 12);
  for (QCPAxisRect* r : w.plot()->axisRects()) {
    EXPECT_TRUE(w.plot()->rect().contains(r->rect()))
        << r->outerRect().x() << "," << r->outerRect().y() << " " << r->outerRect().width() << "x"
        << r->outerRect().height() << " in " << w.plot()->width() << "x" << w.plot()->height();
  }
  EXPECT_FALSE(w.canvas()->horizontalScrollBar()->isVisible());
  EXPECT_FALSE(w.canvas()->verticalScrollBar()->isVisible());
}

TEST(PlotWindow, FittedViewShowsTheWholeFigureAndFollowsResizes) {
  test::TempDir dir;
  auto dialogs = std::make_shared<FakeDialogs>();
  PlotWindow w(twelve_runs(), nullptr, dialogs);
  w.resize(1280, 1024);
  settle(w);
  const double logical = w.logicalDpiY();
  const QSize full(qRound(20 * logical), qRound(9 * logical));
  expect_whole_figure_in_view(w);
  EXPECT_LT(w.scale(), 1.0);
  // Letterboxed: the figure's proportions are kept.
  EXPECT_NEAR(double(w.plot()->width()) / w.plot()->height(), 20.0 / 9.0, 0.01);
  EXPECT_EQ(w.plot()->width(), w.canvas()->viewport()->width());

  // A zoom survives a resize; the figure is laid out again at the new scale.
  QCPAxis* x0 = w.plot()->axisRects()[0]->axis(QCPAxis::atBottom);
  x0->setRange(0.5, 1.0);
  const double before = w.scale();
  w.resize(800, 700);
  settle(w);
  EXPECT_LT(w.scale(), before);
  expect_whole_figure_in_view(w);
  EXPECT_EQ(w.plot()->axisRects()[0]->axis(QCPAxis::atBottom)->range(), QCPRange(0.5, 1.0));

  // Actual size: the figure at its size in inches, with scroll bars; and back.
  w.action("actual_size")->trigger();
  settle(w);
  EXPECT_EQ(w.plot()->size(), full);
  EXPECT_EQ(w.scale(), 1.0);
  EXPECT_TRUE(w.canvas()->horizontalScrollBar()->isVisible());
  w.action("actual_size")->trigger();
  settle(w);
  expect_whole_figure_in_view(w);

  // The coordinates name the cell under the cursor.
  QCPAxisRect* fifth = w.plot()->axisRects()[4];
  const QPoint at = fifth->rect().center();
  QMouseEvent move(QEvent::MouseMove, at, w.plot()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QCoreApplication::sendEvent(w.plot(), &move);
  EXPECT_TRUE(w.coordinates().startsWith("5:  x=")) << w.coordinates().toStdString();

  // Save writes the figure as made, whatever the window shows.
  dialogs->answer = dir.file("saved.png");
  w.action("save")->trigger();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !w.saving(); }, 20000));
  const QImage saved(QString::fromStdString(dir.file("saved.png")));
  EXPECT_EQ(saved.size(), QSize(4000, 1800));
}

// Saving a large figure leaves the window's loop free, shows its progress,
// and "Cancel" stops it at once with the old file left as it was.
TEST(PlotWindow, SaveDrawsOffTheWindowsThreadAndCancels) {
  test::TempDir dir;
  auto dialogs = std::make_shared<FakeDialogs>();
  Figure big = twelve_runs();
  big.width_in = 100;  // 20000 x 9000 pixels: seconds of drawing
  big.height_in = 45;
  PlotWindow w(big, nullptr, dialogs);
  w.setAttribute(Qt::WA_DeleteOnClose, false);
  w.show();
  test::write_file(dir.file("big.png"), "old");
  dialogs->answer = dir.file("big.png");
  w.action("save")->trigger();
  EXPECT_TRUE(w.saving());
  auto* bar = w.findChild<QProgressBar*>("save_progress");
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(QTest::qWaitFor([&] { return bar->isVisible(); }, 2000));
  // The loop turns while the drawer draws; progress arrives.
  ASSERT_TRUE(QTest::qWaitFor([&] { return bar->value() > 0 || !w.saving(); }, 20000));
  QElapsedTimer clock;
  clock.start();
  QTest::mouseClick(w.findChild<QPushButton*>("cancel_save"), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !w.saving(); }, 5000));
  EXPECT_LT(clock.elapsed(), 1000);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !bar->isVisible(); }, 2000));
  EXPECT_EQ(test::read_file(dir.file("big.png")), "old");
  EXPECT_TRUE(dialogs->errors.empty());
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    left.push_back(e.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"big.png"});
}

}  // namespace
}  // namespace sm
