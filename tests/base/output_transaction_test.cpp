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

TEST(OutputTransaction, TemporariesOfKilledProcessesAreCleared) {
  TempDir dir;
  // A process that has ended, and so cannot be writing any more.
  const pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ::waitpid(gone, nullptr, 0);
  const std::string dead = std::to_string(gone);
  const std::string alive = std::to_string(::getppid());
  const std::vector<std::string> stale = {"." + std::string("a.") + dead + "-3.partial.png",
                                          ".a." + dead + "-0.backup.png", ".b." + dead + ".partial",
                                          ".a.png." + dead + ".tmp"};
  const std::vector<std::string> kept = {".a." + alive + "-3.partial.png", ".hidden",
                                         ".a." + dead + "-3.partial.png.keep", "a." + dead + ".tmp",
                                         "run.binout0000"};
  for (const auto& name : stale) write_file(dir.file(name), "x");
  for (const auto& name : kept) write_file(dir.file(name), "x");
  OutputTransaction out;
  write_file(out.add(dir.file("c.png"), "the figure"), "c");
  out.commit();
  std::vector<std::string> expected = kept;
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
