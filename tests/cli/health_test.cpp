// The health check from the command line: a batch fresh off the cluster,
// without a keyword file, and the limits of evaluate.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/cli/cli_run.h"

namespace sm {
namespace {

namespace fs = std::filesystem;
using test::Result;
using test::run;
using HealthCommand = test::DemoBatchTest;

TEST_F(HealthCommand, ABatchFromItsFoldersAlone) {
  const std::string batch = "health --parent-dir " + demo() + " --runs 1-4 --max-time 2";
  const Result table = run(batch);
  ASSERT_EQ(table.status, 0) << table.err;
  EXPECT_EQ(table.out,
            "Run  Health  Reasons\n"
            "  1  ok\n"
            "  2  ok\n"
            "  3  failed  the solver says error termination (" +
                dir_->file("demo") +
                "/3_run/messag); the history ends at time 1.4, before the max time 2\n"
                "  4  ok\n"
                "4 runs: 3 ok, 1 failed\n");
  EXPECT_EQ(table.err, "");

  const Result json = run(batch + " --format json --health-time-step 0.9");
  ASSERT_EQ(json.status, 0) << json.err;
  const auto j = nlohmann::json::parse(json.out);
  ASSERT_EQ(j["runs"].size(), 4u);
  EXPECT_EQ(j["runs"][2]["run"], 3);
  EXPECT_EQ(j["runs"][2]["health"], "failed");
  EXPECT_EQ(j["runs"][2]["figures"]["termination"], "error");
  EXPECT_EQ(j["limits"]["time_step_share"], 0.9);
  std::vector<std::string> limits;  // the keys, sorted by the JSON library
  for (const auto& [key, value] : j["limits"].items()) limits.push_back(key);
  EXPECT_EQ(limits,
            (std::vector<std::string>{"added_mass_percent", "energy_ratio", "hourglass_share",
                                      "sliding_share", "time_step_share"}));
  // A stricter limit: the demo's time step falls to 80 % of its first by the end.
  EXPECT_EQ(j["runs"][0]["health"], "suspect");
  EXPECT_EQ(j["runs"][0]["reasons"][0].get<std::string>().rfind("the time step falls to ", 0), 0u);

  const Result csv = run(batch + " --format csv");
  ASSERT_EQ(csv.status, 0) << csv.err;
  EXPECT_EQ(csv.out.substr(0, csv.out.find('\n')),
            "Simulation run,Health,Reasons,Termination,History end,Energy ratio deviation,"
            "Hourglass share,Sliding share,Added mass percent,Time step share");
  EXPECT_EQ(std::count(csv.out.begin(), csv.out.end(), '\n'), 5);

  // One run, its number 0; and what is no usage.
  const Result one = run("health --run-dir " + demo("/2_run"));
  EXPECT_EQ(one.out, "Run  Health  Reasons\n  0  ok\n1 run: 1 ok\n");
  EXPECT_EQ(run("health").status, 2);
  EXPECT_EQ(run("health --parent-dir " + demo()).status, 2);
  EXPECT_EQ(run(batch + " --health-hourglass -1").status, 2);
  EXPECT_EQ(run(batch + " --format xml").status, 2);
}

// The limits of evaluate reach its rows, its report's settings and the
// command that reproduces it.
TEST_F(HealthCommand, EvaluateTakesTheLimits) {
  test::TempDir out;
  const Result r =
      run("evaluate --parent-dir " + demo() + " --runs 1,2 --key " + demo("/model.key") +
          " --max-time 2 --quiet --format json --health-hourglass 0.01 "
          "--health-exclude none --report '" +
          out.file("r.html") + "'");
  ASSERT_EQ(r.status, 0) << r.err;
  const auto rows = nlohmann::json::parse(r.out)["rows"];
  for (const auto& row : rows) {
    EXPECT_EQ(row["health"], "suspect");
    EXPECT_EQ(row["reasons"][0].get<std::string>().rfind("the hourglass energy is 2 % of", 0), 0u)
        << row["reasons"];
  }
  const std::string html = test::read_file(out.file("r.html"));
  EXPECT_NE(html.find("--health-hourglass 0.01 --health-exclude none"), std::string::npos);
  EXPECT_NE(html.find("<tr><th>Hourglass share</th><td>0.01</td></tr>"), std::string::npos);
  EXPECT_NE(html.find("<section id=\"health\">"), std::string::npos);
  EXPECT_NE(html.find("2 runs: 2 suspect"), std::string::npos);
}

}  // namespace
}  // namespace sm
