// An evaluation's outputs as its plan names them: named and refused before
// the runs, written after them all together or not at all, and stopped by a
// cancel with nothing written.
#include "outputs/evaluation_outputs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>

#include "base/errors.h"
#include "demo_batch/demo_batch.h"
#include "formats/tabular_input.h"
#include "outputs/report_output.h"
#include "tests/batch_settings.h"
#include "tests/file_size_limit.h"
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
    o.states = 30;
    o.nodes = 40;
    write_demo_batch(dir_->file("demo"), o);
  }
  static void TearDownTestSuite() { delete dir_; }

  static EvaluationRequest request() {
    EvaluationRequest r;
    r.settings = test::batch_settings(dir_->file("demo"), {3, 1, 2, 4}, 2);
    r.settings.true_data_file = dir_->file("demo/labels.csv");
    r.names = default_output_names(IndicatorKind::NNGlobal);
    return r;
  }
  // Figures as files of a few bytes, as a drawer would leave them.
  static OutputControl fake_drawer(std::function<void()> after = {}) {
    OutputControl control;
    control.draw = [after](const std::vector<FigureFile>& figures, const std::atomic<bool>*) {
      for (const FigureFile& f : figures) test::write_file(f.path, "figure");
      if (after) after();
    };
    return control;
  }
  // Outputs named, runs evaluated, outputs written: as the command line does.
  static WrittenOutputs evaluate_into(const EvaluationRequest& r, const OutputPlan& plan,
                                      const OutputControl& control,
                                      const EvaluationControl& evaluation = {}) {
    EvaluationOutputs outputs(plan, r, {r.kind}, control);
    return outputs.write(evaluate_each(r, {r.kind}, evaluation));
  }
  static std::size_t entries(const fs::path& dir) {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
  }
  static TempDir* dir_;
};
TempDir* Outputs::dir_ = nullptr;

// The workbook: the specified columns, every digit, the summary; a blank
// folder writes nothing, a file under the folder's name is a file-exists error.
TEST_F(Outputs, TheWorkbookInTheOutputFolder) {
  TempDir out;
  OutputPlan plan;
  plan.folder = out.file("results/new");
  EvaluationRequest r = request();
  r.settings.multi_sim_indices = std::vector<std::int64_t>{3, 4};
  EvaluationOutputs outputs(plan, r, {r.kind}, {});
  const std::vector<Evaluation> e = evaluate_each(r, {r.kind});
  const WrittenOutputs written = outputs.write(e);
  const std::string path = out.file("results/new/Nearest_Node_Global_Detail_Output.xlsx");
  ASSERT_EQ(written.files, std::vector<std::string>{path});
  const Table t = read_xlsx(path);
  ASSERT_EQ(t.columns.size(), 13u);
  EXPECT_EQ(t.columns[6], "Right classfication correct?");
  EXPECT_EQ(t.columns[12], "Right Recall");
  ASSERT_EQ(t.rows.size(), 3u);
  EXPECT_EQ(t.rows[0][0], Cell(3.0));
  EXPECT_EQ(t.rows[0][7], Cell(e[0].rows[0].left_min));  // full precision
  EXPECT_TRUE(is_missing(t.rows[0][9]));
  EXPECT_EQ(t.rows[2][0], Cell(std::string("Summary")));
  EXPECT_TRUE(number_of(t.rows[2][9]) != nullptr);

  plan.folder = "   ";
  EXPECT_TRUE(EvaluationOutputs(plan, r, {r.kind}, {}).empty());
  test::write_file(out.file("taken"), "");
  plan.folder = out.file("taken");
  EXPECT_THROW(EvaluationOutputs(plan, r, {r.kind}, {}), FileExistsError);
}

// A cancel during the runs or during the writing leaves the output folder as
// it was: no output, no temporary file, no folder made for it.
TEST_F(Outputs, CancelWritesNothing) {
  for (const bool while_writing : {false, true}) {
    TempDir out;
    test::write_file(out.file("mine.txt"), "kept");
    std::atomic<bool> cancel{false};
    EvaluationRequest r = request();
    r.settings.jobs = 2;
    EvaluationControl evaluation;
    evaluation.cancel = &cancel;
    evaluation.progress = [&](int done, int) {
      if (!while_writing && done == 1) cancel = true;
    };
    OutputControl control = fake_drawer([&] {
      if (while_writing) cancel = true;
    });
    control.cancel = &cancel;
    for (const char* dir : {"", "new/deeper"}) {
      OutputPlan plan;
      plan.folder = out.file(dir);
      cancel = false;
      EXPECT_THROW(evaluate_into(r, plan, control, evaluation), Cancelled);
      EXPECT_EQ(entries(out.path()), 1u) << while_writing << dir;
    }
    cancel = false;
    OutputPlan plan;
    plan.folder = out.file("");
    const WrittenOutputs written = evaluate_into(r, plan, fake_drawer());
    EXPECT_EQ(written.files.size(), 3u);
    EXPECT_EQ(written.figures.front(),
              (std::vector<std::string>{out.file("Nearest_Node_Global_Superplot.png"),
                                        out.file("Nearest_Node_Global_Scatterplot.png")}));
    EXPECT_EQ(entries(out.path()), 4u);
  }
}

// Figures, workbook and curves form one transaction: a clash of names is
// refused before a run is read, and a failure while writing leaves every
// old file as it was.
TEST_F(Outputs, FiguresWorkbookAndCurvesAllOrNothing) {
  TempDir out;
  test::write_file(out.file("a.png"), "old");
  EvaluationRequest r = request();
  OutputPlan plan;
  plan.folder = out.file("");
  plan.curves = out.file("curves");
  int drawn = 0;
  OutputControl control;
  control.draw = [&](const std::vector<FigureFile>& figures, const std::atomic<bool>*) {
    for (const FigureFile& f : figures) test::write_file(f.path, "new");
    drawn += static_cast<int>(figures.size());
  };
  r.names.superplot = "a.png";
  r.names.scatterplot = "./a.png";
  try {
    EvaluationOutputs outputs(plan, r, {r.kind}, control);
    ADD_FAILURE() << "named";
  } catch (const ValueError& e) {
    EXPECT_EQ(std::string(e.what()),
              "the superplot and the scatter-plot figure would both be "
              "written to " +
                  out.file("./a.png") + ".");
  }
  r.names.scatterplot = "b.gif";
  EXPECT_THROW(EvaluationOutputs(plan, r, {r.kind}, control), ValueError);
  EXPECT_EQ(drawn, 0);
  r.names.scatterplot = "b.png";
  const auto drawing = control.draw;
  OutputControl failing = control;
  failing.draw = [&](const std::vector<FigureFile>& figures, const std::atomic<bool>* c) {
    drawing(figures, c);
    throw IOError("cannot write the figure b.png: No space left on device");
  };
  EXPECT_THROW(evaluate_into(r, plan, failing), IOError);
  EXPECT_EQ(test::read_file(out.file("a.png")), "old");
  EXPECT_EQ(entries(out.path()), 1u);
  const WrittenOutputs written = evaluate_into(r, plan, control);
  EXPECT_EQ(test::read_file(out.file("a.png")), "new");
  EXPECT_EQ(written.files.size(), 3u + 4u);
  EXPECT_EQ(written.curves, 4u);
  EXPECT_EQ(written.files[3], out.file("curves/run_3_distances.csv"));
  EXPECT_TRUE(fs::exists(out.file("curves/run_1_distances.csv")));
}

// Every writer checks what the device says: with no room, the workbook, the
// distance histories and the report each fail naming their file, and
// nothing is committed (the folder holds what it held).
TEST_F(Outputs, EveryWriterFailsOnAFullDeviceAndCommitsNothing) {
  const struct {
    const char* target;
    std::function<void(OutputPlan&, const std::string& out)> ask;
  } writers[] = {
      {"Nearest_Node_Global_Detail_Output.xlsx",
       [](OutputPlan& p, const std::string& out) { p.folder = out; }},
      {"run_1_distances.csv", [](OutputPlan& p, const std::string& out) { p.curves = out; }},
      {"report.html",
       [](OutputPlan& p, const std::string& out) { p.report = out + "/report.html"; }},
  };
  for (const auto& w : writers) {
    TempDir out;
    test::write_file(out.file("kept.txt"), "x");
    EvaluationRequest r = request();
    r.settings.multi_sim_indices = std::vector<std::int64_t>(40, 1);
    for (std::size_t i = 0; i < 40; ++i) (*r.settings.multi_sim_indices)[i] = 1 + i % 4;
    OutputPlan plan;
    w.ask(plan, out.path().string());
    try {
      EvaluationOutputs outputs(plan, r, {r.kind}, {});
      const std::vector<Evaluation> e = evaluate_each(r, {r.kind});
      const test::FileSizeLimit full(512);  // a distance history is about 1 KiB
      (void)outputs.write(e);
      ADD_FAILURE() << w.target;
    } catch (const IOError& e) {
      EXPECT_NE(std::string(e.what()).find(w.target), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("File too large"), std::string::npos) << e.what();
    }
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(out.path()))
      left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"kept.txt"}) << w.target;
  }
}

// A report is of one indicator: refused with several before a run is read.
// One report and one parameters' study of every indicator evaluated: an
// overview first, each indicator's sections under its key; the study's JSON
// keyed by indicator; the report's figures drawn per indicator, as SVG but
// the superplot.
TEST_F(Outputs, OneReportAndOneStudyOfEveryIndicator) {
  TempDir out;
  test::write_file(out.file("doe.csv"), "Simulation run,angle\n1,10\n2,12.5\n3,11\n4,9\n");
  OutputPlan plan;
  plan.report = out.file("r.html");
  plan.design = out.file("doe.json");
  EvaluationRequest r = request();
  r.design_file = out.file("doe.csv");
  const std::vector<IndicatorKind> kinds = {IndicatorKind::NNGlobal, IndicatorKind::NNLocal};
  std::vector<std::string> drawn;
  OutputControl control;
  control.draw = [&](const std::vector<FigureFile>& figures, const std::atomic<bool>*) {
    for (const FigureFile& f : figures) {
      drawn.push_back(fs::path(f.path).extension().string());
      test::write_file(f.path,
                       f.path.ends_with(".svg") ? "<svg viewBox=\"0 0 1 1\"></svg>" : "png");
    }
  };
  EvaluationOutputs outputs(plan, r, kinds, control);
  outputs.write(evaluate_each(r, kinds, {}));
  const std::string html = test::read_file(out.file("r.html"));
  for (const char* id : {"overview", "nn-global", "nn-local", "nn-global-results",
                         "nn-local-calibration", "nn-local-parameters", "health", "settings"})
    EXPECT_NE(html.find(std::string("<section id=\"") + id + "\""), std::string::npos) << id;
  EXPECT_NE(html.find("<table id=\"result-table-nn-local\" class=\"result-table\""),
            std::string::npos);
  EXPECT_NE(html.find("<tr><th>Indicators</th><td>Nearest Node Global, Nearest Node Local</td>"),
            std::string::npos);
  // Per indicator: the superplot, the scatter, the calibration and the design figure.
  EXPECT_EQ(drawn, (std::vector<std::string>{".png", ".svg", ".svg", ".svg", ".png", ".svg", ".svg",
                                             ".svg"}));
  const auto j = nlohmann::json::parse(test::read_file(out.file("doe.json")));
  ASSERT_TRUE(j.is_object());
  EXPECT_EQ(j["nn-global"]["indicator"], "nn-global");
  EXPECT_EQ(j["nn-local"]["indicator"], "nn-local");
}

TEST(ReportFigure, LargeFiguresDrawnWithFewerDotsPerInch) {
  Figure small(2, 2);
  small.width_in = 15;
  small.height_in = 15;
  small.dpi = 100;
  EXPECT_EQ(report_figure(small).dpi, 100);  // 2.25 megapixels: as it is
  Figure big(20, 20);
  big.width_in = 100;
  big.height_in = 60;
  big.dpi = 200;
  const Figure drawn = report_figure(big);
  EXPECT_EQ(drawn.dpi, 44);  // floor(sqrt(12e6 / 6000))
  EXPECT_EQ(drawn.cells, big.cells);
  EXPECT_EQ(drawn.width_in, big.width_in);
}

}  // namespace
}  // namespace sm
