// The progress line: what it says as runs finish, and that it shows on a
// terminal only.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "cli/progress_line.h"
#include "demo_batch/demo_batch.h"
#include "tests/temp_dir.h"

// POSIX leaves the declaration of environ to the program; on_terminal hands it to posix_spawn so
// that the command inherits this process's environment.
extern char** environ;

namespace sm {
namespace {

TEST(ProgressLine, RunsElapsedAndTimeLeftThenWritingThenCleared) {
  std::ostringstream out;
  double now = 100;
  // The clock is a lambda that reads `now` by reference, so assigning `now` moves time without
  // sleeping. Elapsed time counts from the 100 set before construction.
  cli::ProgressLine line(out, [&] { return now; });
  now = 102;
  // One run in 2 s leaves three at 2 s each, hence 0:06 left; at 3/4 after 6 s the same rate
  // leaves 0:02.
  line.runs(1, 4);
  now = 102.05;
  line.runs(2, 4);  // too soon after the last: not drawn
  now = 106;
  line.runs(3, 4);
  now = 108;
  line.runs(4, 4);
  now = 200;
  line.writing();
  line.finish();
  // Each drawing returns to column 0 and erases to the end of the line, so a shorter text leaves
  // no remains of a longer one.
  EXPECT_EQ(out.str(),
            "\r1/4 runs, 0:02 elapsed, about 0:06 left\033[K"
            "\r3/4 runs, 0:06 elapsed, about 0:02 left\033[K"
            "\r4/4 runs, 0:08 elapsed\033[K"
            "\rwriting the figures and the workbook, 1:40 elapsed\033[K"
            "\r\033[K");
  EXPECT_EQ(cli::ProgressLine::clock_text(3723.4), "1:02:03");
  // A line that was never drawn must not even write the erase sequence when it finishes.
  std::ostringstream silent;
  cli::ProgressLine unused(silent, [] { return 0.0; });
  unused.finish();
  EXPECT_EQ(silent.str(), "");
}

struct Shown {
  std::string text;
  int status = -1;
};

// The command's standard error on a pseudo-terminal, as a person sees it;
// Ctrl-C is pressed once `interrupt_at` has been shown.
Shown on_terminal(const std::vector<std::string>& args, const std::string& interrupt_at = "") {
  int master = -1, slave = -1;
  EXPECT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Standard output is discarded, so what the master side reads is the command's standard error
  // alone.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, slave, 2);
  posix_spawn_file_actions_addclose(&actions, master);
  std::vector<char*> argv;
  std::string cli = SUBMARINING_CLI;
  argv.push_back(cli.data());
  // argv holds pointers into `cli` and `copy`, so both must stay alive and unchanged until the
  // spawn; posix_spawn also needs the closing null pointer.
  std::vector<std::string> copy = args;
  for (std::string& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  EXPECT_EQ(::posix_spawn(&pid, cli.c_str(), &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  ::close(slave);
  std::string text;
  char buffer[4096];
  bool interrupted = false;
  // The parent has closed its own slave end, so once the command is gone no slave is open, read
  // stops returning data and the loop ends.
  for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<std::size_t>(n));
    // The whole text is searched because one read may end in the middle of the phrase; the flag
    // keeps the signal to a single one.
    if (!interrupt_at.empty() && !interrupted && text.find(interrupt_at) != std::string::npos) {
      ::kill(pid, SIGINT);
      interrupted = true;
    }
  }
  ::close(master);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return {text, WEXITSTATUS(status)};
}

TEST(ProgressLine, ShownOnATerminalUnlessQuiet) {
  test::TempDir dir;
  DemoOptions o;
  o.runs = 3;
  o.states = 20;
  o.nodes = 40;
  write_demo_batch(dir.file("demo"), o);
  const std::vector<std::string> args = {
      "evaluate", "--parent-dir", dir.file("demo"),           "--runs",
      "1-3",      "--key",        dir.file("demo/model.key"), "--max-time",
      "1"};
  const auto [shown, status] = on_terminal(args);
  EXPECT_EQ(status, 0) << shown;
  // Expecting 0:00 means that the three small runs must finish within the first second.
  EXPECT_NE(shown.find("3/3 runs, 0:00 elapsed"), std::string::npos) << shown;
  EXPECT_EQ(shown.substr(shown.size() - 4), "\r\033[K");  // cleared at the end
  std::vector<std::string> quiet = args;
  quiet.push_back("--quiet");
  EXPECT_EQ(on_terminal(quiet).text, "");
}

// Ctrl-C while the figures of 100 runs are drawn (the 10 x 10 superplot):
// exit 130, and the output folder keeps only what it had.
TEST(ProgressLine, CtrlCWhileTheFiguresAreDrawn) {
  test::TempDir dir;
  DemoOptions o;
  o.runs = 100;
  o.states = 20;
  o.nodes = 40;
  write_demo_batch(dir.file("demo"), o);
  std::filesystem::create_directories(dir.file("out"));
  test::write_file(dir.file("out/mine.txt"), "mine");
  const auto [shown, status] =
      on_terminal({"evaluate", "--parent-dir", dir.file("demo"), "--runs", "1-100", "--key",
                   dir.file("demo/model.key"), "--max-time", "1", "--out", dir.file("out")},
                  "writing the figures");
  // 130 is 128 + 2, the shell's number for SIGINT, but here the command must return it by exiting
  // itself.
  EXPECT_EQ(status, 130) << shown;
  EXPECT_NE(shown.find("Evaluation cancelled."), std::string::npos) << shown;
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(dir.file("out")))
    left.push_back(e.path().filename().string());
  // Comparing the full listing also catches a partly written or temporary file left behind.
  EXPECT_EQ(left, std::vector<std::string>{"mine.txt"});
}

}  // namespace
}  // namespace sm
