// The run loop over a generated batch: grid layout, order, parallel runs,
// scoring, the workbook and the scatter figure.
#include <gtest/gtest.h>
#include <zip.h>

#include <clocale>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "base/error_table.h"
#include "base/errors.h"
#include "demo_batch/demo_batch.h"
#include "formats/tabular_input.h"
#include "indicators/batch_runner.h"
#include "indicators/evaluation.h"
#include "indicators/nn3_global.h"
#include "results/detail_workbook.h"
#include "tests/batch_settings.h"
#include "tests/refused_threads.h"
#include "tests/temp_dir.h"

namespace sm {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// The batch is generated once and shared by the tests of this fixture, so none may change the
// files under demo; a test that needs a different input writes it to a TempDir of its own.
class Batch : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    DemoOptions o;
    o.runs = 6;
    o.states = 30;
    o.nodes = 40;
    write_demo_batch(dir_->file("demo"), o);
  }
  static void TearDownTestSuite() { delete dir_; }

  // Max time 100 lies beyond the 30 states, so histories are not cut. One job is the default,
  // which makes the sequential result the reference for the parallel test.
  static AnalysisSettings settings(std::vector<std::int64_t> runs, int jobs = 1) {
    AnalysisSettings s = test::batch_settings(dir_->file("demo"), std::move(runs), 100);
    s.true_data_file = dir_->file("demo/labels.csv");
    s.jobs = jobs;
    return s;
  }
  static TempDir* dir_;
};
TempDir* Batch::dir_ = nullptr;

// Cells fill row by row in the order the runs are given, not by number: 5 and 1, then 3 and 2,
// then 4. The sixth cell stays without lines but keeps its axis label.
TEST_F(Batch, GridLayoutAndEvaluationOrder) {
  NN3_Global ind(settings({5, 1, 3, 2, 4}));
  const Figure fig = ind.run_analysis();
  EXPECT_EQ(fig.rows, 3);
  EXPECT_EQ(fig.columns, 2);
  EXPECT_DOUBLE_EQ(fig.width_in, 15);
  EXPECT_DOUBLE_EQ(fig.height_in, 6);
  EXPECT_EQ(fig.dpi, 200);
  EXPECT_TRUE(fig.share_y);
  EXPECT_EQ(fig.title, "Nearest Node Global - X distance between nearest node and ASIS vs time");
  EXPECT_EQ(fig.at(0, 0).title, "5");
  EXPECT_EQ(fig.at(0, 1).title, "1");
  EXPECT_EQ(fig.at(2, 0).title, "4");
  EXPECT_TRUE(fig.at(2, 1).lines.empty());
  EXPECT_EQ(fig.at(2, 1).x.label, "Time");
  ASSERT_EQ(ind.resframe().size(), 5u);
  EXPECT_EQ(ind.resframe()[0].run, 5);
  EXPECT_EQ(fig.at(0, 0).lines[0].x.size(), 30u);  // max time beyond the last state: all
}

TEST_F(Batch, GridSizes) {
  // The sizes agree with rows as the square root of the run count rounded up, and columns as the
  // count divided by rows, rounded up: 10 runs give 4 rows, and 10 / 4 gives 3 columns.
  const struct {
    int runs, rows, columns;
  } cases[] = {{1, 1, 1}, {2, 2, 1}, {3, 2, 2}, {10, 4, 3}, {100, 10, 10}};
  for (const auto& c : cases) {
    // Run 1 is repeated because only the number of runs matters here, and the demo has just six.
    std::vector<std::int64_t> runs(static_cast<std::size_t>(c.runs), 1);
    NN3_Global ind(settings(runs));
    const Figure fig = ind.prepare_plot();
    EXPECT_EQ(fig.rows, c.rows) << c.runs;
    EXPECT_EQ(fig.columns, c.columns) << c.runs;
    // The width grows with the rows and the height with the columns: 10 runs give 20 by 9 inches.
    EXPECT_DOUBLE_EQ(fig.width_in, 5.0 * c.rows);
    EXPECT_DOUBLE_EQ(fig.height_in, 3.0 * c.columns);
  }
}

TEST_F(Batch, ParallelRunsGiveTheSequentialResult) {
  NN3_Global one(settings({1, 2, 3, 4, 5, 6}, 1));
  NN3_Global three(settings({1, 2, 3, 4, 5, 6}, 3));
  const Figure a = one.run_analysis();
  const Figure b = three.run_analysis();
  ASSERT_EQ(one.resframe().size(), three.resframe().size());
  for (std::size_t i = 0; i < one.resframe().size(); ++i) {
    EXPECT_EQ(one.resframe()[i].run, three.resframe()[i].run);
    EXPECT_EQ(one.resframe()[i].left_min, three.resframe()[i].left_min);
    EXPECT_EQ(one.resframe()[i].right_class, three.resframe()[i].right_class);
    // Compares the curves too, by cell index, so a run drawn into another run's cell would show
    // up. The values must match exactly, without a tolerance.
    EXPECT_EQ(a.cells[i].lines[1].y, b.cells[i].lines[1].y);
  }
  // The first failing run in evaluation order is the one reported.
  for (const int jobs : {1, 3}) {
    try {
      // Runs 77 and 88 do not exist in the demo. With three jobs 88 may fail before 77 does, yet
      // 77 must be the one named.
      NN3_Global(settings({1, 2, 77, 3, 88}, jobs)).run_analysis();
      FAIL();
    } catch (const FileNotFoundError& e) {
      EXPECT_NE(std::string(e.what()).find("run 77"), std::string::npos) << e.what();
    }
  }
  // A batch without run numbers is a general error: the "Analysis Error" dialog.
  try {
    // An empty list is an error only in batch mode; the one-run test below passes the same empty
    // list and evaluates.
    NN3_Global(settings({})).run_analysis();
    FAIL();
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "No simulation run numbers were given for the batch.");
    EXPECT_EQ(error_report(e).title, "Analysis Error");
  }
}

// The demo's keyword file rewritten as free-format cards (commas between the
// fields) gives the same evaluation to the last bit.
TEST_F(Batch, FreeFormatKeywordFileGivesTheSameResults) {
  std::ifstream in(dir_->file("demo/model.key"));
  std::string free_format;
  for (std::string line; std::getline(in, line);) {
    // Comment lines ($), keyword lines (*) and empty lines stay as they are; only data cards are
    // rewritten.
    if (!line.empty() && line.front() != '$' && line.front() != '*') {
      std::istringstream words(line);
      std::string joined;
      // Splits at blanks, so a card "101  0.5  10" becomes "101,0.5,10". This holds only while the
      // demo's fields are neither empty nor run together, since either would shift the fields
      // after it.
      for (std::string w; words >> w;) joined += (joined.empty() ? "" : ",") + w;
      line = joined;
    }
    free_format += line + "\n";
  }
  TempDir tmp;
  test::write_file(tmp.file("free.key"), free_format);
  // Makes sure that the demo file was really read and that the ASIS name came through in one
  // piece; a name with a blank in it would have been split by a comma.
  ASSERT_NE(free_format.find("LEFT-ASIS"), std::string::npos);

  NN3_Global fixed(settings({1, 2, 3, 4, 5, 6}));
  AnalysisSettings s = settings({1, 2, 3, 4, 5, 6});
  // The keyword file is the only setting that differs between the two indicators.
  s.same_keyfile_path = tmp.file("free.key");
  NN3_Global free(s);
  fixed.run_analysis();
  free.run_analysis();
  ASSERT_EQ(fixed.resframe().size(), 6u);
  for (std::size_t i = 0; i < 6; ++i) {
    const ResultRow& a = fixed.resframe()[i];
    const ResultRow& b = free.resframe()[i];
    EXPECT_EQ(a.left_min, b.left_min);
    EXPECT_EQ(a.right_min, b.right_min);
    EXPECT_EQ(a.left_prediction, b.left_prediction);
    EXPECT_EQ(a.right_prediction, b.right_prediction);
    EXPECT_EQ(a.left_class, b.left_class);
    EXPECT_EQ(a.right_class, b.right_class);
  }
}

// A worker thread the system refuses (a process limit) stops the batch with
// an error and the system's reason; the workers already started end first,
// so nothing aborts.
TEST(BatchRunner, ARefusedThreadIsAnErrorNotAnAbort) {
  const std::string outcome = test::with_more_threads_refused_after(1, [] {
    BatchJob job;
    job.runs = 8;
    job.jobs = 4;
    // The pause keeps the started worker busy while the next thread is refused, so the error path
    // runs with a worker still active.
    job.evaluate = [](int, const Binout*) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    };
    run_batch(job);
  });
  // The part after the colon is the system's own text for EAGAIN, the error for a thread limit.
  EXPECT_EQ(outcome, "cannot start a thread: Resource temporarily unavailable");
}

TEST_F(Batch, TheScatterFigure) {
  EvaluationRequest request;
  request.settings = settings({3, 4});
  const Evaluation e = evaluate(request);
  const Figure& s = e.scatterplot;
  EXPECT_EQ(s.rows, 2);
  EXPECT_DOUBLE_EQ(s.width_in, 15);
  EXPECT_EQ(s.separator_at, 0.5);
  EXPECT_EQ(s.at(0, 0).title, "Nearest Node Global / Minimal x-distance to left ASIS");
  EXPECT_EQ(s.at(1, 0).title, "Nearest Node Global: Change in sign of x distance - left side");
  // Without a critical band the sign axis has two ticks; the next test turns the band on and gets
  // three.
  EXPECT_EQ(s.at(1, 1).x.ticks.fixed.size(), 2u);
  EXPECT_TRUE(s.at(0, 0).legend.shown);  // every label given: coloured
  EXPECT_EQ(s.at(0, 0).legend.title, "Submarining observed on left side");
}

TEST_F(Batch, ScatterTicksForOneRunAndUncolouredSides) {
  AnalysisSettings s = settings({});
  s.one_sim_run = true;
  s.one_sim_direc = dir_->file("demo/2_run");
  s.true_data_file.reset();
  // The single run takes row 0 of a table given in memory, so the path to the batch's label file
  // is cleared above. Only the left label is empty, which lets one figure show both an uncoloured
  // and a coloured side.
  s.true_data = LabelTable::typed({0}, {{"", "Yes"}});
  s.has_critical_area = true;
  // A band this wide is meant to hold the run's minimum whatever the demo's motion gives, so the
  // point has to land on "critical".
  s.neg_threshold = -100;
  s.pos_threshold = 100;
  NN3_Global ind(s);
  ind.run_analysis();
  const Figure f = ind.create_four_scatter_plots();
  EXPECT_EQ(f.at(0, 0).y.limits, std::make_pair(-0.5, 0.5));
  EXPECT_FALSE(f.at(0, 0).legend.shown);  // an empty left label: no colours
  EXPECT_TRUE(f.at(0, 1).legend.shown);
  EXPECT_EQ(f.at(1, 0).x.ticks.fixed.size(), 3u);
  // Without colours the left side is one series, holding the single run's point.
  ASSERT_EQ(f.at(1, 0).scatters.size(), 1u);
  EXPECT_EQ(f.at(1, 0).scatters[0].x, std::vector<double>{1.0});  // "critical"
}

}  // namespace
}  // namespace sm

namespace sm {
namespace {

// A job laid out as the solver writes it (other databases' states between
// nodout's, its metadata, a model-sized keyword file) gives, run for run and
// bit for bit, the results of the same motion in the demo's layout.
TEST(SolverLayout, SameResultsAsTheDemoLayout) {
  test::TempDir dir;
  DemoOptions o;
  o.runs = 3;
  o.states = 60;
  o.nodes = 40;
  write_demo_batch(dir.file("demo"), o);
  // Only the layout changes between the two calls; the other options must stay equal, or the
  // motions could differ.
  o.layout = DemoLayout::Solver;
  write_demo_batch(dir.file("solver"), o);
  // These two checks guard the fixture: if the solver layout came out like the demo's, the
  // comparison below would pass without proving anything.
  EXPECT_TRUE(std::filesystem::exists(dir.file("solver/2_run/job.binout0001")));
  EXPECT_GT(std::filesystem::file_size(dir.file("solver/model.key")), 55u * 1024);
  // Filled in the order demo global, demo local, solver global, solver local, so entry k of the
  // demo pairs with entry k + 2 of the solver. The loops below rely on this order.
  std::vector<std::vector<ResultRow>> rows;
  for (const char* layout : {"demo", "solver"}) {
    for (const IndicatorKind kind : {IndicatorKind::NNGlobal, IndicatorKind::NNLocal}) {
      EvaluationRequest r;
      r.kind = kind;
      r.settings = test::batch_settings(dir.file(layout), {1, 2, 3}, 5);
      r.settings.true_data_file = dir.file(std::string(layout) + "/labels.csv");
      r.names = default_output_names(kind);
      rows.push_back(evaluate(r).rows);
    }
  }
  ASSERT_EQ(rows.size(), 4u);
  for (std::size_t k = 0; k < 2; ++k) {
    ASSERT_EQ(rows[k].size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(rows[k][i].left_min, rows[k + 2][i].left_min);
      EXPECT_EQ(rows[k][i].right_min, rows[k + 2][i].right_min);
      EXPECT_EQ(rows[k][i].left_class, rows[k + 2][i].left_class);
    }
  }
}

}  // namespace
}  // namespace sm
