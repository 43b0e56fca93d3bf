// "submarining-cli evaluate" end to end on a small generated batch.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>

#include "engine/demo_batch.h"
#include "engine/tabular_input.h"
#include "tests/temp_dir.h"

namespace sm {
namespace {

struct Result {
  int status;
  std::string out, err;
};

Result run(const std::string& args) {
  test::TempDir io;
  const std::string command =
      std::string(SUBMARINING_CLI) + " " + args + " >" + io.file("out") + " 2>" + io.file("err");
  const int status = std::system(command.c_str());
  return {WEXITSTATUS(status), test::read_file(io.file("out")), test::read_file(io.file("err"))};
}

class Evaluate : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new test::TempDir;
    DemoOptions o;
    o.runs = 4;
    o.states = 25;
    o.nodes = 40;
    write_demo_batch(dir_->file("demo"), o);
  }
  static void TearDownTestSuite() { delete dir_; }
  static std::string demo(const std::string& rest = "") {
    return "'" + dir_->file("demo") + rest + "'";
  }
  static test::TempDir* dir_;
};
test::TempDir* Evaluate::dir_ = nullptr;

TEST_F(Evaluate, BatchWritesWorkbookAndPrintsTheTable) {
  test::TempDir out;
  const Result r = run("evaluate --parent-dir " + demo() + " --runs '4, 1-2' --key " +
                       demo("/model.key") + " --max-time 2 --labels " + demo("/labels.csv") +
                       " --out '" + out.file("o") + "' --jobs 2");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.substr(0, r.out.find("  ")), "Simulation number");
  // Ascending, duplicates kept as "Confirm" does.
  std::vector<std::string> first_column;
  for (std::size_t at = r.out.find('\n') + 1; at < r.out.size(); at = r.out.find('\n', at) + 1) {
    first_column.push_back(r.out.substr(at, r.out.find(' ', at) - at));
  }
  EXPECT_EQ(first_column, (std::vector<std::string>{"1", "2", "4"}));
  const Table t = read_xlsx(out.file("o/Nearest_Node_Global_Detail_Output.xlsx"));
  EXPECT_EQ(r.err, "saved " + out.file("o/Nearest_Node_Global_Superplot.png") + "\nsaved " +
                       out.file("o/Nearest_Node_Global_Scatterplot.png") + "\n");
  EXPECT_EQ(t.rows.size(), 4u);
  // No progress lines: standard error is no terminal here.
}

TEST_F(Evaluate, EveryIndicatorRunsOneRunWithoutLabels) {
  for (const char* indicator : {"nn-global", "nn-local", "vezid-local", "vezid-global"}) {
    const Result r = run(std::string("evaluate --indicator ") + indicator + " --run-dir " +
                         demo("/2_run") + " --key " + demo("/model.key") +
                         " --max-time 1 --pretensioning-time 0=0.5 --z-select min" +
                         " --neg-threshold -1 --pos-threshold 1 --label 0=1,0");
    EXPECT_EQ(r.status, 0) << indicator << ": " << r.err;
    EXPECT_NE(r.out.find("\n0 "), std::string::npos) << r.out;
  }
}

TEST_F(Evaluate, FailuresByKindAndUsage) {
  const std::string common = " --key " + demo("/model.key") + " --max-time 1";
  const Result missing_run = run("evaluate --parent-dir " + demo() + " --runs 9" + common);
  EXPECT_EQ(missing_run.status, 1);
  EXPECT_EQ(missing_run.err.rfind("Analysis Error: No run folder for run 9", 0), 0u)
      << missing_run.err;
  test::TempDir empty;
  const Result no_binout = run("evaluate --run-dir '" + empty.path().string() + "'" + common);
  EXPECT_EQ(no_binout.status, 1);
  EXPECT_EQ(no_binout.err,
            "Analysis Error: No binout file found in " + empty.path().string() + ".\n");
  test::write_file(empty.file("bad.key"), "*KEYWORD\n");
  const Result bad_key = run("evaluate --run-dir " + demo("/1_run") + " --key '" +
                             empty.file("bad.key") + "' --max-time 1");
  EXPECT_EQ(bad_key.err, "Value Error: Can not find lab belt node ids in the key file.\n");
  test::write_file(empty.file("taken"), "");
  const Result taken =
      run("evaluate --run-dir " + demo("/1_run") + common + " --out '" + empty.file("taken") + "'");
  EXPECT_EQ(taken.status, 1);
  EXPECT_EQ(taken.err.rfind("File Error: ", 0), 0u);
  for (const std::string& usage :
       std::vector<std::string>{std::string("evaluate") + common, "evaluate --run-dir x --key k",
                                "evaluate --parent-dir x --runs 1,,2" + common,
                                "evaluate --run-dir x --neg-threshold 1" + common,
                                "evaluate --run-dir x --label 1" + common,
                                "evaluate --run-dir x --indicator y" + common}) {
    EXPECT_EQ(run(usage).status, 2) << usage;
  }
}

}  // namespace
}  // namespace sm
