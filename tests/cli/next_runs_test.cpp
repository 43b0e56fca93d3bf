// The loop from outside: a designed demo batch, its evaluation, the
// predictions and the next runs from the command line, the proposals
// written into the batch again; and the inputs that get a clear error.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "demo_batch/demo_batch.h"
#include "inputs/design_table.h"
#include "tests/cli/cli_run.h"

namespace sm {
namespace {

using Json = nlohmann::json;
using test::run;
using test::TempDir;

// The commands are built as one string, so the quotes keep a path with spaces together as one
// argument. Nothing escapes a single quote inside the path, so a path must not contain one.
std::string quoted(const std::string& path) { return "'" + path + "'"; }

// A design of `count` runs spread over the demo's box (a lattice of
// irrational steps), numbered from `first`.
std::string design_csv(int count, int first) {
  // The header fixes the column order, while the values below follow the order of
  // demo_parameters(). The two must agree, or numbers land under the wrong parameter.
  std::string text =
      "Simulation run,seat_ramp_angle,lap_belt_angle,belt_pretension,armrest_height\n";
  // One step per parameter: j walks this array alongside demo_parameters(), so a fifth parameter
  // would read past its end.
  const double steps[] = {0.6180339887, 0.7548776662, 0.5698402910, 0.3247179572};
  for (int i = 0; i < count; ++i) {
    text += std::to_string(first + i);
    int j = 0;
    for (const DemoParameter& p : demo_parameters()) {
      // Adding the step and keeping the fraction gives a repeatable point in [0, 1). For i = 0 the
      // first parameter gets 0.5 + 0.618 = 1.118, so u is about 0.118 and the value lies 11.8 % of
      // the way from low to high. The point depends on i alone; `first` changes only the run
      // number.
      const double u = std::fmod(0.5 + (i + 1) * steps[j++], 1.0);
      text += "," + std::to_string(p.low + (p.high - p.low) * u);
    }
    text += "\n";
  }
  return text;
}

// The batch is costly enough to share: it is written and evaluated once, and the tests work on the
// same directory. One test adds runs 25 to 30 to demo/doe.csv, so no test may count on that table
// holding just 24 rows; result.json keeps the first 24.
class NextRunsCli : public testing::Test {
 protected:
  // The order matters: the demo writes the folders and model.key that evaluate reads, and the JSON
  // it prints becomes the result.json that predict and suggest take as input.
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    test::write_file(dir_->file("design.csv"), design_csv(24, 1));
    const test::Result demo =
        run("demo " + quoted(dir_->file("demo")) + " --design " + quoted(dir_->file("design.csv")) +
            " --response curved --scatter 0 --states 30 --nodes 40");
    ASSERT_EQ(demo.status, 0) << demo.err;
    const test::Result evaluated =
        run("evaluate --parent-dir " + quoted(dir_->file("demo")) + " --runs 1-24 --key " +
            quoted(dir_->file("demo/model.key")) + " --max-time 10 --quiet --format json --out " +
            quoted(dir_->file("out")));
    ASSERT_EQ(evaluated.status, 0) << evaluated.err;
    test::write_file(dir_->file("result.json"), evaluated.out);
  }
  static void TearDownTestSuite() { delete dir_; }
  static std::string file(const std::string& name) { return dir_->file(name); }
  // The two inputs that predict and suggest share, ready to follow the command's name.
  static std::string result_and_doe() {
    return quoted(file("result.json")) + " --doe " + quoted(file("demo/doe.csv"));
  }
  static inline TempDir* dir_ = nullptr;
};

TEST_F(NextRunsCli, DesignedRunsFollowTheDocumentedDistance) {
  const Json rows = Json::parse(test::read_file(file("result.json")))["rows"];
  const DesignTable doe = read_design_table(file("demo/doe.csv"));
  ASSERT_EQ(rows.size(), 24u);
  for (const Json& r : rows) {
    // Rows are matched by run number, not by position; at() throws if the table lacks an evaluated
    // run.
    const std::vector<double>& x = doe.rows.at(r["Simulation number"].get<std::int64_t>()).values;
    // The response must be the one the batch was written with, --response curved. Both sides are
    // held to this same distance, with a tolerance of 0.1.
    const double designed = demo_designed_distance(x, DemoResponse::Curved);
    EXPECT_NEAR(r["Minimal left x distance"].get<double>(), designed, 0.1)
        << r["Simulation number"];
    EXPECT_NEAR(r["Minimal right x distance"].get<double>(), designed, 0.1);
  }
}

TEST_F(NextRunsCli, PredictsAtPointsAndProposesRunsThatTheDemoWrites) {
  // Numbered from 501 but with the lattice's first five points, so these have the parameters of
  // runs 1 to 5.
  test::write_file(file("points.csv"), design_csv(5, 501));
  const test::Result predicted = run("predict " + result_and_doe() + " --points " +
                                     quoted(file("points.csv")) + " --format json");
  ASSERT_EQ(predicted.status, 0) << predicted.err;
  const Json points = Json::parse(predicted.out)["points"];
  ASSERT_EQ(points.size(), 5u);
  for (const Json& p : points) {
    const double mu_l = p["left"]["mu"], mu_r = p["right"]["mu"];
    // u is the distance of the predicted mean from zero in standard deviations: mu = -2 with sigma
    // = 0.5 gives 4.
    EXPECT_NEAR(p["left"]["u"].get<double>(), std::abs(mu_l) / p["left"]["sigma"].get<double>(),
                1e-9);
    // One negative mean is enough for "yes"; a mean of exactly 0 counts as "no".
    EXPECT_EQ(p["class"], mu_l < 0 || mu_r < 0 ? "yes" : "no");
  }
  EXPECT_EQ(points[0]["Simulation run"], 501);

  // The Step of belt_pretension is left empty, which the command has to accept.
  test::write_file(file("bounds.csv"),
                   "Parameter,Min,Max,Step\nseat_ramp_angle,5,20,0.5\nlap_belt_angle,40,75,1\n"
                   "belt_pretension,0.5,3,\narmrest_height,150,250,10\n");
  const test::Result suggested =
      run("suggest " + result_and_doe() + " --count 6 --out " + quoted(file("next.csv")) +
          " --bounds " + quoted(file("bounds.csv")) + " --json " + quoted(file("next.json")));
  ASSERT_EQ(suggested.status, 0) << suggested.err;
  EXPECT_NE(suggested.out.find("expected misclassified share before the new runs: "),
            std::string::npos);
  const Json next = Json::parse(test::read_file(file("next.json")));
  EXPECT_GE(next["expected_misclassified_share"].get<double>(), 0.0);
  EXPECT_LE(next["expected_misclassified_share"].get<double>(), 0.5);
  EXPECT_TRUE(next["left"]["kriging"]["length_scales"].contains("lap_belt_angle"));
  const DesignTable proposed = read_design_table(file("next.csv"));
  ASSERT_EQ(proposed.rows.size(), 6u);
  EXPECT_EQ(proposed.rows.begin()->first, 25);  // on from the table's largest run
  // Just the first four columns are compared, so the file may carry more after them.
  EXPECT_EQ(std::vector<std::string>(proposed.parameters.begin(), proposed.parameters.begin() + 4),
            (std::vector<std::string>{"seat_ramp_angle", "lap_belt_angle", "belt_pretension",
                                      "armrest_height"}));

  // The proposals go straight into the batch, which grows by them.
  const test::Result written =
      run("demo " + quoted(file("demo")) + " --design " + quoted(file("next.csv")) +
          " --response curved --scatter 0 --states 30 --nodes 40");
  ASSERT_EQ(written.status, 0) << written.err;
  // The 24 designed runs and the 6 proposed ones.
  EXPECT_EQ(read_design_table(file("demo/doe.csv")).rows.size(), 30u);
  const std::string labels = test::read_file(file("demo/labels.csv"));
  // A header line and one line for each of the 30 runs.
  EXPECT_EQ(std::count(labels.begin(), labels.end(), '\n'), 31);
  for (const auto& [number, row] : proposed.rows)
    EXPECT_TRUE(
        std::filesystem::exists(file("demo/" + std::to_string(number) + "_run/run.binout0000")));
  // Once more is refused: those runs are in the batch already.
  const test::Result again = run("demo " + quoted(file("demo")) + " --design " +
                                 quoted(file("next.csv")) + " --states 30 --nodes 40");
  EXPECT_NE(again.status, 0);
  EXPECT_NE(again.err.find("run 25 is in the batch of"), std::string::npos) << again.err;
}

TEST_F(NextRunsCli, InputsThatCarryNoAnswerGetAClearError) {
  // Runs 900 to 909, none of which is among the evaluated 1 to 24.
  test::write_file(file("other_doe.csv"), design_csv(10, 900));
  test::write_file(file("no_params.csv"), "Simulation run,speed\n1,3\n");
  test::write_file(file("short_bounds.csv"), "Parameter,Min,Max\nseat_ramp_angle,5,20\n");
  // Each case pairs a command line with a piece of the message it must print; the rest of the
  // wording is free to change.
  const struct {
    std::string args, error;
  } cases[] = {
      {"suggest " + result_and_doe() + " --count 0 --out " + quoted(file("n0.csv")),
       "The count of runs to propose is 0; it must be from 1 to 1000."},
      {"suggest " + quoted(file("result.json")) + " --doe " + quoted(file("other_doe.csv")) +
           " --count 3 --out " + quoted(file("n1.csv")),
       "are of another batch than the parameter table"},
      {"suggest " + result_and_doe() + " --count 3 --bounds " + quoted(file("short_bounds.csv")) +
           " --out " + quoted(file("n2.csv")),
       "has no bounds for the parameter \"lap_belt_angle\"."},
      {"suggest " + result_and_doe() + " --count 3 --out " + quoted(file("demo/doe.csv")),
       "which is the parameter table read as an input"},
      {"predict " + result_and_doe() + " --points " + quoted(file("no_params.csv")),
       "has no column of numbers \"seat_ramp_angle\""},
      {"demo " + quoted(file("d2")) + " --design " + quoted(file("no_params.csv")),
       "has no column of numbers \"seat_ramp_angle\": a demo design gives the demo's parameters"},
  };
  // Taken before the loop, because one case names this very table as its --out.
  const std::string doe_before = test::read_file(file("demo/doe.csv"));
  for (const auto& c : cases) {
    const test::Result r = run(c.args);
    EXPECT_NE(r.status, 0) << c.args;
    EXPECT_NE(r.err.find(c.error), std::string::npos) << c.args << "\n" << r.err;
  }
  // An output on an input is refused, and the input stays.
  EXPECT_EQ(test::read_file(file("demo/doe.csv")), doe_before);
  // The refused count of 0 must not leave an output file behind.
  EXPECT_FALSE(std::filesystem::exists(file("n0.csv")));
}

}  // namespace
}  // namespace sm
