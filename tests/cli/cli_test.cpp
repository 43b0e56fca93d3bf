// The command line: output forms, the demo batch, error lines and exit codes.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <sstream>

#include "binout/binout.h"
#include "binout/lsda.h"
#include "cli/binout_commands.h"
#include "demo_batch/demo_batch.h"
#include "demo_batch/demo_energies.h"
#include "runs/solver_termination.h"
#include "tests/temp_dir.h"

namespace sm {
namespace {

using test::TempDir;

// Writes the small file that the read and tree tests share: two node ids, a title holding quotes
// and two states of a time and two x values. The expected texts in those tests are these numbers
// spelled out, so a change here changes them too. There is no close(), so the readers rely on the
// writer's destructor completing the file on return.
void write_fixture(const std::string& path) {
  lsda::Lsda out(path, "w");
  out.cd("/nodout/metadata");
  const std::int64_t ids[] = {7, 8};
  out.write("ids", lsda::I4, std::span<const std::int64_t>(ids));
  out.write("title", lsda::I1, std::string_view("a \"run\""));
  for (int s = 0; s < 2; ++s) {
    out.cd("/nodout/d00000" + std::to_string(s + 1));
    const double t[] = {0.1 * s};
    const double x[] = {1.5 + s, 1.0 / 3.0};
    // Time is stored as R4, so 0.1 is rounded to four bytes and comes back as 0.10000000149011612;
    // x_coordinate is R8 and keeps 1/3 as 0.33333333333333331. The tests see both widths.
    out.write("time", lsda::R4, std::span<const double>(t));
    out.write("x_coordinate", lsda::R8, std::span<const double>(x));
  }
  // The current directory is still /nodout/d000002 after the loop, so the link lands in the second
  // state alone and its target "time" is that state's 0.1.
  out.write("alias", lsda::LINK, std::string_view("time"));
}

std::string read_output(const std::string& pattern, const std::vector<std::string>& names,
                        bool json) {
  // Calls the command's function directly with a string stream, without starting the program;
  // empty names list the top of the tree.
  std::ostringstream out;
  cli::binout_read(out, pattern, names, json);
  return out.str();
}

TEST(CliBinout, ReadForms) {
  TempDir dir;
  write_fixture(dir.file("job.binout"));
  const std::string p = dir.file("job.binout*");
  EXPECT_EQ(read_output(p, {}, false), "nodout\n");
  EXPECT_EQ(read_output(p, {}, true), "[\"nodout\"]\n");
  EXPECT_EQ(read_output(p, {"nodout", "ids"}, false), "7\n8\n");
  EXPECT_EQ(read_output(p, {"nodout", "ids"}, true), "[7, 8]\n");
  EXPECT_EQ(read_output(p, {"nodout", "title"}, false), "a \"run\"\n");
  EXPECT_EQ(read_output(p, {"nodout", "title"}, true), "\"a \\\"run\\\"\"\n");
  // One line per state and one field per node: state s gives 1.5 + s and 1/3.
  EXPECT_EQ(read_output(p, {"nodout", "x_coordinate"}, false),
            "1.5,0.33333333333333331\n2.5,0.33333333333333331\n");
  EXPECT_EQ(read_output(p, {"nodout", "x_coordinate"}, true),
            "[[1.5, 0.33333333333333331], [2.5, 0.33333333333333331]]\n");
  // 17 significant digits read back to the same double.
  EXPECT_EQ(read_output(p, {"nodout", "time"}, false), "0\n0.10000000149011612\n");
}

TEST(CliBinout, TreeForms) {
  TempDir dir;
  write_fixture(dir.file("f"));
  std::ostringstream text;
  cli::binout_tree(text, {dir.file("f")}, false);
  // The type numbers follow the fixture's writes: 9 for R4, 10 for R8, 3 for I4, 1 for I1 and 11
  // for LINK. The title is printed as its 7 bytes, and the link's count of 4 is the length of
  // "time" while its value is the target's.
  EXPECT_EQ(text.str(),
            // The table lists directories sorted by path: metadata comes last.
            "/nodout\n"
            "/nodout/d000001\n"
            "/nodout/d000001/time type=9 count=1 values=[0]\n"
            "/nodout/d000001/x_coordinate type=10 count=2 values=[1.5,0.33333333333333331]\n"
            "/nodout/d000002\n"
            "/nodout/d000002/time type=9 count=1 values=[0.10000000149011612]\n"
            "/nodout/d000002/x_coordinate type=10 count=2 values=[2.5,0.33333333333333331]\n"
            "/nodout/d000002/alias type=11 count=4 link=time values=[0.10000000149011612]\n"
            "/nodout/metadata\n"
            "/nodout/metadata/ids type=3 count=2 values=[7,8]\n"
            "/nodout/metadata/title type=1 count=7 values=[97,32,34,114,117,110,34]\n");
  std::ostringstream json;
  cli::binout_tree(json, {dir.file("f")}, true);
  const std::string j = json.str();
  EXPECT_EQ(j.substr(0, 22), "[\n  {\"dir\": \"/nodout\"}");
  EXPECT_NE(
      j.find("{\"var\": \"/nodout/metadata/ids\", \"type\": 3, \"count\": 2, \"values\": [7, 8]}"),
      std::string::npos);
  // The comma after the brace matters: the metadata directory follows the alias, so this is not
  // the last element.
  EXPECT_NE(j.find("\"link\": \"time\", \"values\": [0.10000000149011612]},\n"), std::string::npos);
  // The last element closes without a comma, which would make the array invalid JSON.
  EXPECT_EQ(j.substr(j.size() - 4), "}\n]\n");
}

struct CliRun {
  int status;
  std::string err;
};

CliRun run_cli(const std::string& args) {
  // The order of the redirections counts: standard error is first sent to the pipe, then standard
  // output is dropped. The other way round both would go to /dev/null and err would stay empty.
  const std::string command = std::string(SUBMARINING_CLI) + " " + args + " 2>&1 >/dev/null";
  FILE* p = ::popen(command.c_str(), "r");
  std::string err;
  char buf[256];
  while (std::fgets(buf, sizeof buf, p) != nullptr) err += buf;
  const int status = ::pclose(p);
  // pclose gives a wait status, not the exit code, so the code has to be taken out of it.
  return {WEXITSTATUS(status), err};
}

// Status 1 stands for a command that was understood and failed, with the kind of error opening its
// line; status 2 for a command line that is itself refused.
TEST(CliErrors, KindsAndExitCodes) {
  TempDir dir;
  write_fixture(dir.file("job.binout"));
  // The single quotes keep the shell from expanding the star, so the program gets the pattern
  // itself.
  const CliRun none = run_cli("binout read '" + dir.file("nothing*") + "'");
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.err, "Analysis Error: No file was found.\n");
  const CliRun missing = run_cli("binout read '" + dir.file("job.binout") + "' elout time");
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "Value Error: Cannot find: elout\n");
  test::write_file(dir.file("bad.binout"), "\x08\x03");
  const CliRun bad = run_cli("binout tree '" + dir.file("bad.binout") + "'");
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.err.find("Analysis Error: "), std::string::npos);
  EXPECT_EQ(run_cli("binout").status, 2);
  EXPECT_EQ(run_cli("frobnicate").status, 2);
  EXPECT_EQ(run_cli("demo '" + dir.file("d") + "' --runs 0").status, 2);
}

// The version with the commit built from, as a report records it.
TEST(CliVersion, VersionAndCommit) {
  FILE* p = ::popen((std::string(SUBMARINING_CLI) + " --version").c_str(), "r");
  std::string out;
  char buf[256];
  while (std::fgets(buf, sizeof buf, p) != nullptr) out += buf;
  EXPECT_EQ(WEXITSTATUS(::pclose(p)), 0);
  // regex_match must cover the whole output, so an extra line or a missing newline fails. The
  // commit is at least seven hex digits, perhaps with "-dirty", or the word unknown.
  EXPECT_TRUE(std::regex_match(
      out,
      std::regex(
          "submarining-cli \\d+\\.\\d+\\.\\d+ \\(commit ([0-9a-f]{7,}(-dirty)?|unknown)\\)\n")))
      << out;
}

TEST(CliDemo, SmallBatchHasRunsKeyAndLabels) {
  TempDir dir;
  DemoOptions options;
  options.runs = 3;
  options.states = 40;
  options.nodes = 40;
  write_demo_batch(dir.file("demo"), options);
  const auto root = dir.path() / "demo";
  EXPECT_TRUE(std::filesystem::exists(root / "model.key"));
  const std::string labels = test::read_file((root / "labels.csv").string());
  EXPECT_EQ(labels.substr(0, labels.find('\n')),
            "Simulation run,Left Body Side Submarining,Right Body Side Submarining");
  // The header and one line for each of the 3 runs, the last one ended by a newline too.
  EXPECT_EQ(std::count(labels.begin(), labels.end(), '\n'), 4);
  for (int run = 1; run <= 3; ++run) {
    const auto folder = root / (std::to_string(run) + "_run");
    EXPECT_TRUE(std::filesystem::exists(folder / "run.binout0000"));
    EXPECT_TRUE(std::filesystem::exists(folder / "run.binout0001"));
    const Binout b((folder / "run.binout*").string());
    // Run 3 stops by error at 60 % of its states, and its messag says so.
    const bool stopped = demo_fault(run) == DemoFault::ErrorTermination;
    // 60 % of 40 states is 24; the pattern above spans both files of the run, so this is the count
    // over the two together.
    const std::size_t states = stopped ? 24 : 40;
    const Array time = std::get<Array>(b.read({"nodout", "time"}));
    EXPECT_EQ(time.size(), states);
    const Array x = std::get<Array>(b.read({"nodout", "x_coordinate"}));
    EXPECT_EQ(x.shape, (std::vector<std::size_t>{states, 40}));
    EXPECT_EQ(read_solver_termination(folder.string()).how,
              stopped ? Termination::Error : Termination::Normal);
    const Array ids = std::get<Array>(b.read({"nodout", "ids"}));
    const auto& id = std::get<lsda::Int64s>(ids.data);
    // These ids have to be present even with as few as 40 nodes in a run.
    for (const std::int64_t needed :
         {DemoNodes::left_asis, DemoNodes::right_asis, std::int64_t{99999900},
          std::int64_t{99999901}, std::int64_t{99999902}}) {
      EXPECT_NE(std::find(id.begin(), id.end(), needed), id.end()) << needed;
    }
  }
  const std::string key = test::read_file((root / "model.key").string());
  EXPECT_NE(key.find("LEFT-ASIS"), std::string::npos);
  EXPECT_NE(key.find("LapBelt_All_Nodes"), std::string::npos);
  EXPECT_NE(key.find("99999850"), std::string::npos);
}

}  // namespace
}  // namespace sm
