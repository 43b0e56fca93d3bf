// What a careful user's slips must not cost: an output named like an input,
// a device or FIFO where a file was meant, a table saved in another
// encoding, a Ctrl-C while a table is still being read.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <thread>

#include "tests/cli/cli_run.h"

namespace sm {
namespace {

namespace fs = std::filesystem;
using test::Result;
using test::run;
using Trust = test::DemoBatchTest;

std::string quoted(const std::string& path) { return "'" + path + "'"; }

void write_pretensioning(const std::string& path) {
  lxw_workbook* book = workbook_new(path.c_str());
  lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
  worksheet_write_string(sheet, 0, 0, "Simulation Run", nullptr);
  worksheet_write_string(sheet, 0, 1, "Pretensioning time", nullptr);
  for (int run = 1; run <= 2; ++run) {
    worksheet_write_number(sheet, static_cast<lxw_row_t>(run), 0, run, nullptr);
    worksheet_write_number(sheet, static_cast<lxw_row_t>(run), 1, 0.5, nullptr);
  }
  ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);
}

// Every output of evaluate written onto every input file of the same
// command (under a name of its own: a hard link, so that even a figure's
// extension can be had): refused before anything is written, both named,
// the input as it was and no temporary left.
TEST_F(Trust, NoOutputOfEvaluateReplacesAnInput) {
  test::TempDir t;
  for (const char* name : {"model.key", "labels.csv", "doe.csv"})
    fs::copy(dir_->file("demo/") + name, t.path() / name);
  write_pretensioning(t.file("times.xlsx"));
  // A batch of its own whose runs carry their keyword files, for the runs' own files.
  fs::create_directories(t.path() / "batch");
  fs::copy(dir_->file("demo/1_run"), t.path() / "batch/1_run", fs::copy_options::recursive);
  fs::copy(dir_->file("demo/2_run"), t.path() / "batch/2_run", fs::copy_options::recursive);
  for (const char* run : {"1_run", "2_run"})
    fs::copy(t.file("model.key"), t.path() / "batch" / run / "run_model.key");
  const std::string common = " --runs 1-2 --max-time 2 --indicator vezid-local --labels " +
                             quoted(t.file("labels.csv")) + " --doe " + quoted(t.file("doe.csv")) +
                             " --pretensioning " + quoted(t.file("times.xlsx")) + " --quiet";
  const std::string with_key = "evaluate --parent-dir " + quoted(t.file("batch")) + " --key " +
                               quoted(t.file("model.key")) + common;
  const std::string with_names =
      "evaluate --parent-dir " + quoted(t.file("batch")) + " --key-name run_model" + common;
  struct Input {
    std::string role, path, command;
  };
  const Input inputs[] = {
      {"the keyword file", t.file("model.key"), with_key},
      {"the label file", t.file("labels.csv"), with_key},
      {"the parameter table", t.file("doe.csv"), with_key},
      {"the pretensioning-time workbook", t.file("times.xlsx"), with_key},
      {"a file of run 1", t.file("batch/1_run/run.binout0000"), with_key},
      {"a file of run 1", t.file("batch/1_run/run_model.key"), with_names},
  };
  struct Output {
    std::string what, extension;
    // The options that write it to `file` (a name in `folder`).
    std::function<std::string(const std::string& folder, const std::string& file)> options;
  };
  const Output outputs[] = {
      {"the workbook", ".xlsx",
       [](const std::string& folder, const std::string& file) {
         return " --out " + quoted(folder) + " --workbook-name " +
                quoted(fs::path(file).filename().string());
       }},
      {"the superplot", ".png",
       [](const std::string& folder, const std::string& file) {
         return " --out " + quoted(folder) + " --superplot-name " +
                quoted(fs::path(file).filename().string());
       }},
      {"the report", ".html",
       [](const std::string&, const std::string& file) { return " --report " + quoted(file); }},
      {"the calibration", ".json",
       [](const std::string&, const std::string& file) {
         return " --calibration " + quoted(file);
       }},
      {"the calibration figure", ".png",
       [](const std::string&, const std::string& file) {
         return " --calibration-figure " + quoted(file);
       }},
      {"the parameters' study", ".json",
       [](const std::string&, const std::string& file) { return " --doe-json " + quoted(file); }},
      {"the parameters' figure", ".png",
       [](const std::string&, const std::string& file) { return " --doe-figure " + quoted(file); }},
      {"the distance histories of run 1", "",
       [](const std::string& folder, const std::string&) { return " --curves " + quoted(folder); }},
  };
  int pair = 0;
  for (const Input& input : inputs) {
    const std::string before = test::read_file(input.path);
    for (const Output& output : outputs) {
      SCOPED_TRACE(output.what + " onto " + input.path);
      const fs::path folder = t.path() / ("pair" + std::to_string(pair++));
      fs::create_directories(folder);
      const fs::path name = output.what == "the distance histories of run 1"
                                ? fs::path("run_1_distances.csv")
                                : fs::path("input" + output.extension);
      fs::create_hard_link(input.path, folder / name);
      const Result r =
          run(input.command + output.options(folder.string(), (folder / name).string()));
      EXPECT_EQ(r.status, 1) << r.err;
      EXPECT_EQ(r.err, "Value Error: " + output.what + " would be written to " +
                           (folder / name).string() + ", which is " + input.role + " " +
                           input.path + " read as an input: nothing was written.\n");
      EXPECT_EQ(test::read_file(input.path), before);
      std::vector<std::string> left;
      for (const auto& e : fs::directory_iterator(folder)) left.push_back(e.path().filename());
      EXPECT_EQ(left, std::vector<std::string>{name.string()});
    }
  }
}

// compare's outputs onto the files it compares.
TEST_F(Trust, NoOutputOfCompareReplacesAnInput) {
  test::TempDir t;
  const Result b = run("evaluate --parent-dir " + demo() + " --runs 1-3 --key " +
                       demo("/model.key") + " --max-time 2 --format json --quiet");
  ASSERT_EQ(b.status, 0) << b.err;
  test::write_file(t.file("b.json"), b.out);
  test::write_file(t.file("v.json"), b.out);
  fs::create_hard_link(t.file("v.json"), t.file("v.png"));
  const std::string files = " " + quoted(t.file("b.json")) + " " + quoted(t.file("v.json"));
  const std::pair<std::string, std::string> cases[] = {
      {"--report " + quoted(t.file("b.json")),
       "the comparison report would be written to " + t.file("b.json") +
           ", which is the baseline read as an input: nothing was written."},
      {"--figure " + quoted(t.file("v.png")),
       "the comparison figure would be written to " + t.file("v.png") + ", which is the variant " +
           t.file("v.json") + " read as an input: nothing was written."},
  };
  for (const auto& [options, message] : cases) {
    const Result r = run("compare" + files + " " + options);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Value Error: " + message + "\n");
    EXPECT_EQ(test::read_file(t.file("b.json")), b.out);
    EXPECT_EQ(test::read_file(t.file("v.json")), b.out);
  }
}

// An output path that is a FIFO or leads to a device stays what it was; a
// link to a file has its file replaced.
TEST_F(Trust, OutputsAreRegularFilesWrittenWhereTheUserMeantThem) {
  test::TempDir t;
  ASSERT_EQ(::mkfifo(t.file("fifo").c_str(), 0600), 0);
  fs::create_symlink("/dev/full", t.path() / "full.json");
  const std::string command = "evaluate --parent-dir " + demo() + " --runs 1-2 --key " +
                              demo("/model.key") + " --max-time 2 --quiet --doe " +
                              demo("/doe.csv") + " --doe-json ";
  for (const auto& [target, kind] :
       {std::pair{t.file("fifo"), std::string("a FIFO")},
        std::pair{t.file("full.json"), std::string("a link to /dev/full, a character "
                                                   "device")}}) {
    const Result r = run(command + quoted(target));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Value Error: the parameters' study would be written to " + target +
                         ", which is " + kind +
                         ": outputs are regular files; nothing was "
                         "written.\n");
  }
  EXPECT_TRUE(fs::is_fifo(t.path() / "fifo"));
  EXPECT_TRUE(fs::is_symlink(t.path() / "full.json"));
  fs::create_directories(t.path() / "real");
  test::write_file(t.file("real/study.json"), "old");
  fs::create_symlink("real/study.json", t.path() / "study.json");
  const Result r = run(command + quoted(t.file("study.json")));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::is_symlink(t.path() / "study.json"));
  EXPECT_EQ(nlohmann::json::parse(test::read_file(t.file("real/study.json")))["runs"], 2);
}

// A parameter table saved by a spreadsheet on Windows (Windows-1252): the
// same "Armlehnenhöhe" in the JSON, the result rows and the report, and one
// warning naming the file.
TEST_F(Trust, ATableInWindows1252ReadsTheSameEverywhere) {
  test::TempDir t;
  std::string table = "Simulation run,Armlehnenh\xF6he\n";
  for (int run = 1; run <= 4; ++run)
    table += std::to_string(run) + "," + std::to_string(run * 3 % 5) + "\n";
  test::write_file(t.file("doe.csv"), table);
  const Result r =
      run("evaluate --parent-dir " + demo() + " --runs 1-4 --key " + demo("/model.key") +
          " --max-time 2 --quiet --doe " + quoted(t.file("doe.csv")) + " --doe-json " +
          quoted(t.file("d.json")) + " --report " + quoted(t.file("r.html")) + " --format json");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string name = "Armlehnenh\xC3\xB6he";
  EXPECT_NE(r.err.find("warning: " + t.file("doe.csv") +
                       " is not UTF-8 text: it was read as Windows-1252, as spreadsheet "
                       "programs on Windows save CSV files\n"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(nlohmann::json::parse(test::read_file(t.file("d.json")))["parameters"][0], name);
  EXPECT_TRUE(nlohmann::json::parse(r.out)["rows"][0].contains(name));
  const std::string report = test::read_file(t.file("r.html"));
  EXPECT_NE(report.find("<th data-type=\"number\">" + name + "</th>"), std::string::npos);
  EXPECT_EQ(report.find("h\xF6he"), std::string::npos);
}

// Ctrl-C while the label file is still being read (a FIFO whose writer
// sends nothing: the read would never end): exit 130, nothing written.
TEST_F(Trust, CtrlCIsAnsweredWhileATableIsRead) {
  test::TempDir t;
  ASSERT_EQ(::mkfifo(t.file("labels.csv").c_str(), 0600), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    const int out = ::open(t.file("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(out, STDERR_FILENO);
    ::execl(SUBMARINING_CLI, SUBMARINING_CLI, "evaluate", "--parent-dir",
            dir_->file("demo").c_str(), "--runs", "1-2", "--key",
            dir_->file("demo/model.key").c_str(), "--max-time", "2", "--labels",
            t.file("labels.csv").c_str(), "--out", t.file("out").c_str(), nullptr);
    ::_exit(127);
  }
  // The writer's open returns once the command has opened the FIFO to read it.
  const int writer = ::open(t.file("labels.csv").c_str(), O_WRONLY);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(::write(writer, "Simulation run,", 15), 15);
  ::kill(child, SIGINT);
  int status = 0;
  // Without an answer the command would read for ever: give up after a minute.
  for (int waited = 0; ::waitpid(child, &status, WNOHANG) == 0; ++waited) {
    if (waited == 6000) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      ADD_FAILURE() << "no answer to Ctrl-C";
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::close(writer);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 130);
  EXPECT_EQ(test::read_file(t.file("err")), "Evaluation cancelled.\n");
  EXPECT_FALSE(fs::exists(t.file("out")));
}

}  // namespace
}  // namespace sm
