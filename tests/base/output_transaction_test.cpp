// Outputs replaced all together or not at all.
#include "base/output_transaction.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "base/errors.h"
#include "base/write_all.h"
#include "tests/temp_dir.h"

namespace sm {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::TempDir;
using test::write_file;

std::vector<std::string> entries(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(OutputTransaction, OldFilesStayUntilAllAreCommitted) {
  TempDir dir;
  write_file(dir.file("a.png"), "old a");
  {
    OutputTransaction out;
    out.make_folder(dir.path() / "new/deeper");
    const std::string a = out.add(dir.file("a.png"), "the superplot");
    const std::string b = out.add(dir.path() / "new/deeper/b.csv", "the curves");
    EXPECT_EQ(fs::path(a).parent_path(), dir.path());
    EXPECT_EQ(fs::path(a).extension(), ".png");  // the format stays recognisable
    write_file(a, "new a");
    write_file(b, "new b");
    EXPECT_EQ(read_file(dir.file("a.png")), "old a");
    EXPECT_FALSE(fs::exists(dir.path() / "new/deeper/b.csv"));
    EXPECT_EQ(out.commit(), (std::vector<std::string>{dir.file("a.png"),
                                                      (dir.path() / "new/deeper/b.csv").string()}));
  }
  EXPECT_EQ(read_file(dir.file("a.png")), "new a");
  EXPECT_EQ(read_file((dir.path() / "new/deeper/b.csv").string()), "new b");
  EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{"a.png", "new"}));  // no temporaries
}

TEST(OutputTransaction, AFailureOrCancelBeforeCommitChangesNothing) {
  TempDir dir;
  write_file(dir.file("a.png"), "old a");
  {
    OutputTransaction out;
    out.make_folder(dir.path() / "made/here");
    write_file(out.add(dir.file("a.png"), "the superplot"), "new a");
    write_file(out.add(dir.path() / "made/here/b.xlsx", "the workbook"), "half");
  }  // never committed: as after a cancel or an error
  EXPECT_EQ(read_file(dir.file("a.png")), "old a");
  EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{"a.png"}));  // folders gone too
}

TEST(OutputTransaction, OneFileTwiceIsRefusedBeforeAnythingIsWritten) {
  TempDir dir;
  fs::create_directories(dir.path() / "sub");
  fs::create_directory_symlink(dir.path() / "sub", dir.path() / "link");
  OutputTransaction out;
  out.add(dir.path() / "sub/a.png", "the superplot");
  for (const fs::path& same :
       {dir.path() / "sub/../sub/a.png", dir.path() / "link/a.png", dir.path() / "sub/./a.png"}) {
    try {
      out.add(same, "the scatter-plot figure");
      ADD_FAILURE() << same;
    } catch (const ValueError& e) {
      EXPECT_EQ(std::string(e.what()),
                "the superplot and the scatter-plot figure would both be "
                "written to " +
                    same.string() + ".");
    }
  }
  fs::create_directories(dir.path() / "taken.png");
  EXPECT_THROW(out.add(dir.path() / "taken.png", "the figure"), IOError);
}

TEST(OutputTransaction, AFailedRenamePutsBackWhatWasReplaced) {
  TempDir dir;
  write_file(dir.file("a.png"), "old a");
  OutputTransaction out;
  write_file(out.add(dir.file("a.png"), "the superplot"), "new a");
  write_file(out.add(dir.file("b.png"), "the scatter-plot figure"), "new b");
  write_file(out.add(dir.file("c.xlsx"), "the workbook"), "new c");
  // Something takes the last name meanwhile: its rename fails.
  fs::create_directories(dir.path() / "c.xlsx/inside");
  try {
    out.commit();
    ADD_FAILURE() << "committed";
  } catch (const IOError& e) {
    EXPECT_EQ(std::string(e.what()),
              "cannot write " + dir.file("c.xlsx") +
                  ": Is a directory; replaced: none; kept as they were: " + dir.file("a.png") +
                  ", " + dir.file("b.png") + ", " + dir.file("c.xlsx"));
  }
  EXPECT_EQ(read_file(dir.file("a.png")), "old a");
  EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{"a.png", "c.xlsx"}));
}

// The sweep takes only this program's temporaries of this machine whose
// process is gone; a user's look-alike files and another machine's
// temporaries (on a shared folder) stay.
TEST(OutputTransaction, OnlyOurStaleTemporariesAreSwept) {
  TempDir dir;
  // A process that has ended, and so cannot be writing any more.
  const pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ::waitpid(gone, nullptr, 0);
  const std::string dead = std::to_string(gone);
  // Our own name for a temporary, as this machine makes it: the writer's pid swapped.
  std::string ours;
  {
    OutputTransaction probe;
    ours = fs::path(probe.add(dir.file("a.png"), "the figure")).filename().string();
  }
  const std::string own_pid = std::to_string(::getpid());
  const std::size_t pid_at = ours.find("-" + own_pid + "-");
  ASSERT_NE(pid_at, std::string::npos) << ours;
  const auto with_pid = [&](const std::string& name, const std::string& pid) {
    std::string n = name;
    n.replace(pid_at + 1, own_pid.size(), pid);
    return n;
  };
  const std::string stale = with_pid(ours, dead);
  std::string backup = stale;
  backup.replace(backup.rfind(".partial"), 8, ".backup");
  std::string other_host = stale;
  const std::size_t host_at = other_host.find(".submarining-") + 13;
  other_host.replace(host_at, 8,
                     other_host.substr(host_at, 8) == "00000000" ? "11111111" : "00000000");
  const std::vector<std::string> kept = {
      // a user's files that look like temporaries of earlier versions
      ".budget.4194000.tmp", ".notes.4194001.partial.txt", ".x.4194002-1.backup.png",
      ".Superplot.4194003-7.partial.png", ".notes.4242.tmp", ".x.1.partial.png",
      // another machine's, whose process this one cannot ask about
      other_host,
      // one whose process still runs, and near misses of our pattern
      with_pid(ours, std::to_string(::getppid())), stale + ".keep", stale.substr(1), ".hidden",
      "run.binout0000"};
  for (const auto& name : {stale, backup}) write_file(dir.file(name), "x");
  for (const auto& name : kept) write_file(dir.file(name), "x");
  EXPECT_EQ(remove_stale_temporaries(dir.path()), 2);
  std::vector<std::string> expected = kept;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(entries(dir.path()), expected);
  // The first output into a folder sweeps it.
  write_file(dir.file(stale), "x");
  OutputTransaction out;
  write_file(out.add(dir.file("c.png"), "the figure"), "c");
  out.commit();
  expected.push_back("c.png");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(entries(dir.path()), expected);
}

TEST(WriteAll, FullDeviceGivesTheSystemsReason) {
  try {
    sm::write_file("/dev/full", std::string(1 << 16, 'x'));
    ADD_FAILURE() << "written";
  } catch (const IOError& e) {
    EXPECT_EQ(std::string(e.what()), "cannot write /dev/full: No space left on device");
  }
}

}  // namespace
}  // namespace sm
