// Legends and labels that hide nothing: the study figures, the scatter
// plots and the run view drawn by the renderer at their own size. No legend
// box meets a point the figure model places, wherever its placement put it;
// a legend placed best takes the one spot left free; the run view's two
// distance labels stay apart however close the two sides are.
#include <gtest/gtest.h>
#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "demo_batch/demo_batch.h"
#include "figures/run_view_figure.h"
#include "indicators/evaluation.h"
#include "plot/figure_renderer.h"
#include "study/calibration.h"
#include "study/calibration_figure.h"
#include "study/comparison.h"
#include "study/comparison_figure.h"
#include "study/design_figure.h"
#include "study/design_study.h"
#include "tests/batch_settings.h"
#include "tests/temp_dir.h"

namespace sm {
namespace {

// The figure laid out as it is drawn at its own size.
struct Drawn {
  QCustomPlot plot;
  RenderContext rc;
  QList<QCPAxisRect*> cells;
  std::vector<QCPLegend*> legends;
  explicit Drawn(const Figure& f) {
    rc = RenderContext{1.0, static_cast<double>(plot.logicalDpiY())};
    // A plot never shown lays out in its viewport, as the exports set it.
    const QRect size(0, 0, qRound(f.width_in * rc.logical_dpi),
                     qRound(f.height_in * rc.logical_dpi));
    plot.resize(size.size());
    plot.setViewport(size);
    render_figure(f, plot, rc);
    plot.replot();
    // The toolkit lists its axes in no particular order: the cells' boxes
    // in rows from the top, each from the left, are the model's order.
    cells = plot.axisRects();
    std::sort(cells.begin(), cells.end(), [](const QCPAxisRect* a, const QCPAxisRect* b) {
      const QRect p = a->layout()->outerRect(), q = b->layout()->outerRect();
      return std::pair(p.top(), p.left()) < std::pair(q.top(), q.left());
    });
    for (QCPLayoutElement* e : plot.plotLayout()->elements(true))
      if (auto* legend = qobject_cast<QCPLegend*>(e); legend != nullptr && legend->visible())
        legends.push_back(legend);
  }
};

bool meets(QPointF centre, double radius, const QRectF& box) {
  const double dx = std::max({box.left() - centre.x(), 0.0, centre.x() - box.right()});
  const double dy = std::max({box.top() - centre.y(), 0.0, centre.y() - box.bottom()});
  return dx * dx + dy * dy < radius * radius;
}

// Every point of the model that is drawn (inside its cell's ranges) against
// every legend box: what is hidden, told as "cell 3, observed: Yes #7".
std::vector<std::string> hidden_points(const Figure& f, const Drawn& d) {
  std::vector<std::string> hidden;
  for (std::size_t k = 0; k < f.cells.size(); ++k) {
    const QCPAxis* xa = d.cells[static_cast<int>(k)]->axis(QCPAxis::atBottom);
    const QCPAxis* ya = d.cells[static_cast<int>(k)]->axis(QCPAxis::atLeft);
    for (const Scatter& s : f.cells[k].scatters) {
      const double radius = d.rc.px(s.size_pt) / 2;
      for (std::size_t i = 0; i < s.x.size(); ++i) {
        if (!xa->range().contains(s.x[i]) || !ya->range().contains(s.y[i])) continue;
        const QPointF at(xa->coordToPixel(s.x[i]), ya->coordToPixel(s.y[i]));
        for (const QCPLegend* legend : d.legends) {
          if (meets(at, radius, QRectF(legend->outerRect())))
            hidden.push_back("cell " + std::to_string(k) + ", " + s.label + " #" +
                             std::to_string(i));
        }
      }
    }
  }
  return hidden;
}

void expect_nothing_hidden(const Figure& f, const std::string& name, std::size_t legends) {
  const Drawn d(f);
  ASSERT_EQ(d.cells.size(), static_cast<int>(f.cells.size())) << name;
  EXPECT_EQ(d.legends.size(), legends) << name;
  for (const QCPLegend* legend : d.legends) {
    const QRect r = legend->outerRect();
    EXPECT_TRUE(d.plot.viewport().contains(r)) << name << ": a legend cut off at " << r.x() << ","
                                               << r.y() << " " << r.width() << "x" << r.height();
    EXPECT_GT(legend->itemCount(), 0) << name;
  }
  const std::vector<std::string> hidden = hidden_points(f, d);
  EXPECT_TRUE(hidden.empty()) << name << ": " << hidden.size() << " points hidden, first "
                              << (hidden.empty() ? "" : hidden.front());
}

class LegendPlacement : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new test::TempDir;
    DemoOptions o;
    o.runs = 60;
    o.states = 30;
    o.nodes = 40;
    write_demo_batch(dir_->file("demo"), o);
    evaluation_ = new Evaluation(evaluate(request(1)));
    variant_ = new Evaluation(evaluate(request(0.6)));
  }
  static void TearDownTestSuite() {
    delete variant_;
    delete evaluation_;
    delete dir_;
  }
  static EvaluationRequest request(double max_time) {
    EvaluationRequest r;
    std::vector<std::int64_t> runs;
    for (std::int64_t k = 1; k <= 60; ++k) runs.push_back(k);
    r.settings = test::batch_settings(dir_->file("demo"), std::move(runs), max_time);
    r.settings.true_data_file = dir_->file("demo/labels.csv");
    r.design_file = dir_->file("demo/doe.csv");
    return r;
  }
  static test::TempDir* dir_;
  static Evaluation* evaluation_;
  static Evaluation* variant_;
};
test::TempDir* LegendPlacement::dir_ = nullptr;
Evaluation* LegendPlacement::evaluation_ = nullptr;
Evaluation* LegendPlacement::variant_ = nullptr;

TEST_F(LegendPlacement, NoLegendOfTheStudyFiguresHidesAPoint) {
  const Evaluation& e = *evaluation_;
  const IndicatorCalibration c = calibrate(e);
  // A legend in each of the three ROC and three risk cells.
  expect_nothing_hidden(calibration_figure({c}), "calibration", 6);
  const DesignStudy d = study_design(e);
  ASSERT_FALSE(d.parameters.empty());
  // One legend for all the cells, above them.
  expect_nothing_hidden(design_figure(d), "design", 1);
  const Comparison cmp = compare_results(evaluation_results(e), evaluation_results(*variant_),
                                         e.request.settings.health_exclusion);
  expect_nothing_hidden(comparison_figure(cmp), "comparison", 1);
  expect_nothing_hidden(e.scatterplot, "scatter plots", 4);
}

// A one-cell figure with points at eight of the nine spots a legend may
// take: the legend takes the ninth, whichever it is; with all nine taken,
// one that hides the fewest.
TEST(LegendSpot, TheLegendTakesTheSpotLeftFree) {
  const double at[] = {0, 0.5, 1};
  for (int free = 0; free < 10; ++free) {
    Figure f(1, 1);
    f.width_in = 6;
    f.height_in = 4;
    PlotCell& cell = f.at(0, 0);
    cell.x.limits = cell.y.limits = std::pair{-0.05, 1.05};
    Scatter points{{}, {}, Color::named("red"), "points"};
    Line line{{0, 1}, {0.02, 0.02}, LineStyle::Solid, Color::named("blue"), "a line"};
    for (int k = 0; k < 9; ++k) {
      if (k == free) continue;
      points.x.push_back(at[k % 3]);
      points.y.push_back(at[k / 3]);
    }
    cell.scatters = {points};
    cell.lines = {line};
    cell.legend.shown = true;
    cell.legend.place = Legend::Best;
    const Drawn d(f);
    ASSERT_EQ(d.legends.size(), 1u);
    const std::vector<std::string> hidden = hidden_points(f, d);
    if (free < 9) {
      EXPECT_TRUE(hidden.empty()) << "spot " << free << " free, hidden " << hidden.front();
    } else {
      EXPECT_EQ(hidden.size(), 1u);  // every spot taken: one point hidden, not more
    }
  }
}

// A run drawn by hand: the belt before the pelvis, the right ASIS higher than
// the left by `rise` (in the side view) or the sides apart (from above).
struct HandRun {
  RunRecord record;
  RunGeometry geometry;
  explicit HandRun(double rise) {
    geometry.times = {0, 1};
    geometry.belt_ids = {11, 12, 13, 14, 15};
    for (std::size_t step = 0; step < 2; ++step) {
      for (int k = 0; k < 5; ++k)
        geometry.belt.push_back({30.0 - static_cast<double>(step), -100.0 + 50.0 * k, 2.0 * k});
      geometry.left_asis.push_back({0, -80, 4});
      geometry.right_asis.push_back({0, 80, 4 + rise});
    }
    record.times = {0, 1};
    record.left_nodes = {12, 12};
    record.right_nodes = {14, 14};
    for (std::size_t step = 0; step < 2; ++step) {
      record.left.push_back(geometry.distance(Side::Left, step, 12));
      record.right.push_back(geometry.distance(Side::Right, step, 14));
    }
    GlstatRecord energies;
    energies.time = {0, 1};
    energies.values[static_cast<std::size_t>(GlstatVariable::Total)] = {10, 10};
    energies.values[static_cast<std::size_t>(GlstatVariable::Kinetic)] = {10, 6};
    energies.values[static_cast<std::size_t>(GlstatVariable::Internal)] = {0, 4};
    energies.values[static_cast<std::size_t>(GlstatVariable::EnergyRatio)] = {1, 1};
    geometry.glstat = energies;
    record.row.run = 1;
    record.row.left_min = record.left.back();
    record.row.right_min = record.right.back();
  }
};

TEST(RunViewLabels, TheTwoDistanceLabelsNeverOverlapAndNoLegendHidesThePoints) {
  for (const bool top : {false, true}) {
    for (const double rise : {-0.3, -0.01, 0.0, 0.01, 0.3, 3.0}) {
      const HandRun run(rise);
      RunViewLook look;
      look.step = 1;
      look.top_view = top;
      const SideReach reach = side_reach(run.geometry, top);
      const Figure f = run_view_figure(run.record, run.geometry, look, reach, 1.5, "Run 1", 11, 9);
      const std::string name =
          std::string(top ? "top" : "side") + " view, rise " + std::to_string(rise);
      // The histories and energies in a spot of their own, the view's beside it.
      expect_nothing_hidden(f, name, 3);
      const Drawn d(f);
      std::vector<QRectF> labels;
      for (int i = 0; i < d.plot.itemCount(); ++i) {
        auto* text = qobject_cast<QCPItemText*>(d.plot.item(i));
        if (text != nullptr && text->clipAxisRect() == d.cells.back())
          labels.emplace_back(text->topLeft->pixelPosition(), text->bottomRight->pixelPosition());
      }
      ASSERT_EQ(labels.size(), 2u) << name << " of " << d.plot.itemCount() << " items";
      EXPECT_FALSE(labels[0].intersects(labels[1])) << name;
    }
  }
}

}  // namespace
}  // namespace sm
