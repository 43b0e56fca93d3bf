// What leaves the program beside figures and workbook: the result table as CSV,
// the distance histories with their belt nodes, and the warnings.
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <sstream>

#include "base/errors.h"
#include "demo_batch/demo_batch.h"
#include "formats/keyword_file.h"
#include "formats/tabular_input.h"
#include "indicators/evaluation.h"
#include "results/detail_workbook.h"
#include "results/distance_curves.h"
#include "results/result_csv.h"
#include "runs/node_lookup.h"
#include "runs/run_files.h"
#include "runs/run_geometry.h"
#include "runs/simulation_data.h"
#include "tests/batch_settings.h"
#include "tests/temp_dir.h"

namespace sm {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

class Outputs : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    DemoOptions o;
    o.runs = 4;
    o.states = 30;  // times 0 to 2.9
    o.nodes = 40;
    write_demo_batch(dir_->file("demo"), o);
  }
  // The pointer has to stay valid until the last test has ended, because request() and the tests
  // build their paths through it.
  static void TearDownTestSuite() { delete dir_; }

  static EvaluationRequest request(IndicatorKind kind, double max_time = 2) {
    EvaluationRequest r;
    r.kind = kind;
    r.settings = test::batch_settings(dir_->file("demo"), {3, 1, 2, 4}, max_time);
    AnalysisSettings& s = r.settings;
    s.true_data_file = dir_->file("demo/labels.csv");
    s.has_critical_area = true;
    s.neg_threshold = -5;
    s.pos_threshold = 5;
    r.pretensioning_time = PretensioningMap{{1, 0.5}, {2, 0.5}, {3, 0.7}, {4, 1.0}};
    r.names = default_output_names(kind);
    return r;
  }
  static TempDir* dir_;
};
// Null until SetUpTestSuite() runs; request() may not be called before that.
TempDir* Outputs::dir_ = nullptr;

// Listed by hand for the tests that loop over the indicators. A new kind is not covered until it
// is added here.
constexpr IndicatorKind kAll[] = {IndicatorKind::NNGlobal, IndicatorKind::NNLocal,
                                  IndicatorKind::VezidLocal, IndicatorKind::VezidGlobal};

// The CSV read back equals the workbook cell for cell, numbers to the bit.
TEST_F(Outputs, CsvRowsEqualTheWorkbookRows) {
  for (const IndicatorKind kind : kAll) {
    TempDir out;
    const Evaluation e = evaluate(request(kind));
    test::write_file(out.file("t.csv"), result_table_csv(e.rows));
    write_detail_workbook(e.rows, out.file("w.xlsx"));
    const Table csv = read_csv(out.file("t.csv"));
    const Table book = read_xlsx(out.file("w.xlsx"));
    ASSERT_EQ(csv.columns.size(), 16u);
    EXPECT_EQ(csv.columns[5], "Change in sign of X distance on left side critical");
    EXPECT_EQ(csv.columns[11], "Health");
    EXPECT_EQ(csv.columns[15], "Right Recall");
    ASSERT_EQ(csv.rows.size(), book.rows.size());
    // The workbook's columns within the CSV's: it leaves out the two band
    // columns and the health.
    const std::size_t from_csv[] = {0, 1, 2, 3, 4, 7, 8, 9, 10, 12, 13, 14, 15};
    for (std::size_t i = 0; i < book.rows.size(); ++i) {
      for (std::size_t c = 0; c < 13; ++c) {
        EXPECT_EQ(csv.rows[i][from_csv[c]], book.rows[i][c])
            << "row " << i << " column " << book.columns[c];
      }
    }
    EXPECT_EQ(label_text(csv.rows[1][5]), to_text(e.rows[1].left_band));
    EXPECT_EQ(csv.rows.back()[0], Cell(std::string("Summary")));
  }
}

// Puts the first line into header, which must not be null, and splits the others at the commas. A
// field that does not start with a number makes std::stod throw, so an empty cell between two
// commas fails the test instead of passing as zero.
std::vector<std::vector<double>> read_numbers(const std::string& path, std::string* header) {
  std::istringstream in(test::read_file(path));
  std::getline(in, *header);
  std::vector<std::vector<double>> rows;
  for (std::string line; std::getline(in, line);) {
    std::vector<double> row;
    std::istringstream fields(line);
    for (std::string f; std::getline(fields, f, ',');) row.push_back(std::stod(f));
    rows.push_back(row);
  }
  return rows;
}

// Each run's histories: minima equal the table's, and every distance is the
// ASIS x minus the x of the belt node named beside it (global indicators).
TEST_F(Outputs, DistanceHistoriesAndTheirBeltNodes) {
  for (const IndicatorKind kind : kAll) {
    TempDir out;
    const Evaluation e = evaluate(request(kind));
    const auto files = write_distance_curves(out.file("curves"), e.records);
    // One file for each of the four runs, in evaluation order: files[i] belongs to e.rows[i], so
    // the first is run 3.
    ASSERT_EQ(files.size(), 4u);
    for (std::size_t i = 0; i < e.rows.size(); ++i) {
      const ResultRow& row = e.rows[i];
      EXPECT_EQ(files[i], out.file(fmt::format("curves/run_{}_distances.csv", row.run)));
      std::string header;
      const auto rows = read_numbers(files[i], &header);
      // Loaded separately from the evaluation but with the same max time of 2; another limit would
      // give another number of steps.
      const RunData run = load_simulation_data(dir_->file(fmt::format("demo/{}_run", row.run)), 2);
      EXPECT_EQ(header, "time,left,right,left_node,right_node");
      ASSERT_EQ(rows.size(), run.steps);
      // Also guards the reads of rows[0] below, which need at least one step.
      ASSERT_GT(run.steps, 10u);
      double left_min = rows[0][1], right_min = rows[0][2];
      for (const auto& r : rows) {
        left_min = std::min(left_min, r[1]);
        right_min = std::min(right_min, r[2]);
      }
      // Exact equality is intended: the histories must be written with enough digits for each
      // value to read back to the same double.
      EXPECT_EQ(left_min, row.left_min);
      EXPECT_EQ(right_min, row.right_min);
      // The local kinds stop here, since their distances are not plain differences of the global
      // x. RunGeometryGivesTheRecordsDistances checks them in their own frame.
      if (kind != IndicatorKind::NNGlobal && kind != IndicatorKind::VezidGlobal) continue;
      const std::size_t left_asis = column_of(run.ids, DemoNodes::left_asis);
      const std::size_t right_asis = column_of(run.ids, DemoNodes::right_asis);
      for (std::size_t k = 0; k < rows.size(); ++k) {
        // Node IDs come back from the CSV as doubles; whole numbers up to 2^53 survive that, so
        // the cast finds the same ID.
        const auto node = [&](double id) { return column_of(run.ids, std::int64_t(id)); };
        EXPECT_EQ(rows[k][0], run.times[k]);
        // Columns 1 and 3 belong to the left side, 2 and 4 to the right. A node taken from the
        // wrong side or from another step would give a different distance.
        EXPECT_EQ(rows[k][1], run.at(run.x, k, left_asis) - run.at(run.x, k, node(rows[k][3])));
        EXPECT_EQ(rows[k][2], run.at(run.x, k, right_asis) - run.at(run.x, k, node(rows[k][4])));
      }
    }
  }
}

// Each warning for a fixture that has its cause, and none for the plain batch.
TEST_F(Outputs, WarningsNameTheirCause) {
  // Run 3 of the demo stops by error: its history is short.
  EXPECT_EQ(evaluate(request(IndicatorKind::NNGlobal)).warnings.size(), 1u);

  TempDir t;
  const std::string batch = t.file("batch");
  fs::copy(dir_->file("demo"), batch, fs::copy_options::recursive);
  // Run 2's files numbered 0000 and 0002; run 4 with two keyword files.
  fs::rename(batch + "/2_run/run.binout0001", batch + "/2_run/run.binout0002");
  for (const char* run : {"1_run", "2_run", "3_run", "4_run"})
    fs::copy(batch + "/model.key", batch + "/" + run + "/a_model.key");
  fs::copy(batch + "/model.key", batch + "/4_run/b_model.key");
  test::write_file(batch + "/labels.csv",
                   "Simulation run,Left Body Side Submarining,Right Body Side Submarining\n"
                   "1,1,No\n2,Yes,No\n3,yes,0\n4,,No\n");

  EvaluationRequest r = request(IndicatorKind::NNGlobal, 100);
  r.settings.multi_sim_direc = batch;
  r.settings.true_data_file = batch + "/labels.csv";
  r.settings.has_same_keyfile = false;
  r.settings.diff_keyfile_common_name = "model";
  const Evaluation e = evaluate(r);
  const std::vector<std::string>& w = e.warnings;
  ASSERT_EQ(w.size(), 4u) << fmt::format("{}", fmt::join(w, "\n"));
  // Per run in evaluation order (3, 1, 2, 4), the four short runs in one
  // line where the first was, then the labels.
  EXPECT_EQ(w[0],
            "4 runs end before the max time 100 and are evaluated up to their ends only: 3 (at "
            "1.7), 1 (at 2.9), 2 (at 2.9), … (1 more)");
  EXPECT_EQ(w[1],
            "run 2: the binout files jump from run.binout0000 to run.binout0002; "
            "run.binout0001 is missing");
  EXPECT_EQ(w[2],
            "run 4: 2 keyword files contain \"model\" (a_model.key, b_model.key); the node "
            "IDs come from b_model.key");
  EXPECT_EQ(w[3],
            "3 label cells other than \"Yes\", \"No\" and empty count as not given "
            "(runs 3, 1)");
  // Each run keeps its own sentence.
  EXPECT_EQ(e.records[0].warnings.front().text,
            "run 3 ends at time 1.7, before the max time 100: it is evaluated up to 1.7 only");
  // The same numbers as without the causes: warnings change no result.
  EvaluationRequest plain = request(IndicatorKind::NNGlobal, 100);
  const Evaluation p = evaluate(plain);
  for (std::size_t i = 0; i < e.rows.size(); ++i) EXPECT_EQ(e.rows[i].left_min, p.rows[i].left_min);
}

// The number is read as decimal across the carry, so 0009 to 0010 is no gap. A name without a
// number, or a %001 part of the same file, does not count as a jump. The message gives file names
// without their folder and keeps a prefix such as "j.".
TEST(BinoutNumbering, GapsBetweenNumberedFiles) {
  const struct {
    std::vector<std::string> files;
    const char* gap;
  } cases[] = {
      {{"/r/binout0000", "/r/binout0001", "/r/binout0002"}, ""},
      {{"/r/binout", "/r/binout%001"}, ""},
      {{"/r/binout0001", "/r/binout0003", "/r/binout0003%001"},
       "the binout files jump from binout0001 to binout0003; binout0002 is missing"},
      {{"/r/j.binout0009", "/r/j.binout0010", "/r/j.binout0012"},
       "the binout files jump from j.binout0010 to j.binout0012; j.binout0011 is missing"},
  };
  for (const auto& c : cases) EXPECT_EQ(binout_numbering_gap(c.files), c.gap);
}

// What the run view draws: for every indicator, at every step, the distance
// from the geometry in the indicator's frame to the belt node of the record
// is the record's distance, to the last bit.
TEST_F(Outputs, RunGeometryGivesTheRecordsDistances) {
  for (const IndicatorKind kind : kAll) {
    const Evaluation e = evaluate(request(kind));
    const KeyFileNodes nodes = extract_nodes_ids_from_key_file(dir_->file("demo/model.key"));
    const bool local = indicator_info(kind).local_frame;
    for (const RunRecord& r : e.records) {
      const RunGeometry g =
          load_run_geometry(dir_->file(fmt::format("demo/{}_run", r.row.run)), 2, nodes, local);
      ASSERT_EQ(g.times, r.times);
      for (std::size_t k = 0; k < r.times.size(); ++k) {
        ASSERT_EQ(g.distance(Side::Left, k, r.left_nodes[k]), r.left[k]) << r.row.run << " " << k;
        ASSERT_EQ(g.distance(Side::Right, k, r.right_nodes[k]), r.right[k])
            << r.row.run << " " << k;
      }
    }
  }
}

}  // namespace
}  // namespace sm
