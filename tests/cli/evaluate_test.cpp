// "submarining-cli evaluate" end to end on a small generated batch.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "engine/demo_batch.h"
#include "engine/tabular_input.h"
#include "tests/temp_dir.h"

namespace sm {
namespace {

struct Result {
  int status;
  std::string out, err;
};

Result run(const std::string& args, bool prefix_cli = true) {
  test::TempDir io;
  const std::string command = (prefix_cli ? std::string(SUBMARINING_CLI) + " " : std::string()) +
                              args + " >" + io.file("out") + " 2>" + io.file("err");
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

// A flat JSON object of scalars, as the rows and the summary are: key to the
// value's text (strings without their quotes; null as "null").
using JsonObject = std::map<std::string, std::string>;

std::vector<JsonObject> flat_objects(const std::string& json, std::size_t from, std::size_t to) {
  std::vector<JsonObject> objects;
  for (std::size_t at = json.find('{', from); at < to; at = json.find('{', at)) {
    JsonObject o;
    std::size_t i = at + 1;
    while (json[i] != '}') {
      const std::size_t k0 = json.find('"', i) + 1;
      const std::size_t k1 = json.find('"', k0);
      std::size_t v0 = json.find_first_not_of(" :", k1 + 1);
      std::size_t v1;
      std::string value;
      if (json[v0] == '"') {
        v1 = json.find('"', v0 + 1) + 1;
        value = json.substr(v0 + 1, v1 - v0 - 2);
      } else {
        v1 = json.find_first_of(",}", v0);
        value = json.substr(v0, v1 - v0);
      }
      o[json.substr(k0, k1 - k0)] = value;
      i = json.find_first_of(",}", v1);
      if (json[i] == ',') ++i;
    }
    objects.push_back(o);
    at = i;
  }
  return objects;
}

Cell json_cell(const std::string& text) {
  if (text == "null") return Cell(std::string());
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (end != nullptr && *end == '\0' && !text.empty()) return Cell(v);
  return Cell(text);
}

// --format csv and json give the workbook's rows, numbers to the bit, for every indicator.
TEST_F(Evaluate, CsvAndJsonOutputsEqualTheWorkbook) {
  for (const char* indicator : {"nn-global", "nn-local", "vezid-local", "vezid-global"}) {
    test::TempDir out;
    const std::string common =
        std::string("evaluate --indicator ") + indicator + " --parent-dir " + demo() +
        " --runs 1-4 --key " + demo("/model.key") + " --max-time 1.7 --labels " +
        demo("/labels.csv") +
        " --pretensioning-time 1=0.5 --pretensioning-time 2=0.5 --pretensioning-time 3=0.6"
        " --pretensioning-time 4=0.5";
    const Result json = run(common + " --format json --out '" + out.file("o") + "'");
    const Result csv = run(common + " --format csv");
    ASSERT_EQ(json.status, 0) << json.err;
    ASSERT_EQ(csv.status, 0) << csv.err;
    const std::string workbook = indicator == std::string("nn-global")     ? "Nearest_Node_Global"
                                 : indicator == std::string("nn-local")    ? "Nearest_Node_Local"
                                 : indicator == std::string("vezid-local") ? "Vezid_Local"
                                                                           : "Vezid_Global";
    const Table book = read_xlsx(out.file("o/" + workbook + "_Detail_Output.xlsx"));
    test::write_file(out.file("t.csv"), csv.out);
    const Table table = read_csv(out.file("t.csv"));
    ASSERT_EQ(table.rows.size(), book.rows.size());

    EXPECT_EQ(json.out.rfind("{\"indicator\": \"", 0), 0u) << json.out;
    const std::size_t rows_at = json.out.find("\"rows\": [");
    const std::size_t summary_at = json.out.find("\"summary\": {");
    ASSERT_NE(summary_at, std::string::npos);
    const auto rows = flat_objects(json.out, rows_at, summary_at);
    const auto summary = flat_objects(json.out, summary_at, json.out.size());
    ASSERT_EQ(rows.size() + 1, book.rows.size());
    ASSERT_EQ(summary.size(), 1u);
    for (std::size_t i = 0; i + 1 < book.rows.size(); ++i) {
      for (std::size_t c = 0; c < 9; ++c) {
        const Cell& expected = book.rows[i][c];
        const Cell missing_as_empty = is_missing(expected) ? Cell(std::string()) : expected;
        EXPECT_EQ(json_cell(rows[i].at(book.columns[c])), missing_as_empty)
            << indicator << " row " << i << " " << book.columns[c];
        const std::size_t in_csv = *table.column(book.columns[c]);
        EXPECT_EQ(table.rows[i][in_csv], expected) << indicator << " row " << i;
      }
      EXPECT_EQ(rows[i].size(), 11u);
    }
    for (std::size_t c = 9; c < 13; ++c) {
      EXPECT_EQ(json_cell(summary[0].at(book.columns[c])), book.rows.back()[c]);
      EXPECT_EQ(table.rows.back()[*table.column(book.columns[c])], book.rows.back()[c]);
    }
  }
}

// Under a comma-decimal locale every number written keeps the point.
TEST_F(Evaluate, PointsUnderACommaLocale) {
  test::TempDir out;
  const std::string args = "evaluate --parent-dir " + demo() + " --runs 1-2 --key " +
                           demo("/model.key") + " --max-time 1.5 --labels " + demo("/labels.csv") +
                           " --out '" + out.file("o") + "'";
  const Result german = run(
      "LC_ALL=de_DE.UTF-8 " + std::string(SUBMARINING_CLI) + " " + args + " --format csv", false);
  const Result plain = run(args + " --format csv");
  ASSERT_EQ(german.status, 0) << german.err;
  EXPECT_EQ(german.out, plain.out);
  EXPECT_NE(german.out.find('.'), std::string::npos);
  const Table book = read_xlsx(out.file("o/Nearest_Node_Global_Detail_Output.xlsx"));
  test::write_file(out.file("t.csv"), plain.out);
  const Table csv = read_csv(out.file("t.csv"));
  EXPECT_EQ(book.rows[0][7], csv.rows[0][9]);
}

// Warnings go to standard error one a line; success keeps status 0 and the table alone on stdout.
TEST_F(Evaluate, WarningsAndCurvesFolder) {
  test::TempDir out;
  const Result r =
      run("evaluate --parent-dir " + demo() + " --runs 2,3 --key " + demo("/model.key") +
          " --max-time 50 --format csv --curves '" + out.file("curves") + "'");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "saved 2 distance histories in " + out.file("curves") +
                       "\nwarning: run 2 ends at time 2.4, before the max time "
                       "50: it is evaluated up to 2.4 only\n"
                       "warning: run 3 ends at time 2.4, before the max time 50: "
                       "it is evaluated up to 2.4 only\n");
  EXPECT_EQ(r.out.rfind("Simulation number,", 0), 0u);
  EXPECT_TRUE(std::filesystem::exists(out.file("curves/run_3_distances.csv")));
  const Result quiet = run("evaluate --parent-dir " + demo() + " --runs 2,3 --key " +
                           demo("/model.key") + " --max-time 2");
  EXPECT_EQ(quiet.err, "");
}

}  // namespace
}  // namespace sm
