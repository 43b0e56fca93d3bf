// Outputs replaced all together or not at all.
#include "base/output_transaction.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "base/errors.h"
#include "base/input_files.h"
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

// A path that is no regular file is refused before anything is written,
// whatever names it; a link is followed and its target replaced, the link
// staying a link. (Devices are reached through links of the test's own:
// should the refusal fail, the link goes, never the device.)
TEST(OutputTransaction, OnlyRegularFilesAreReplacedAndLinksAreFollowed) {
  TempDir dir;
  ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socket_path = dir.file("sock");
  ASSERT_LT(socket_path.size(), sizeof address.sun_path);
  std::copy(socket_path.begin(), socket_path.end(), address.sun_path);
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  fs::create_symlink("/dev/null", dir.path() / "to-null");
  fs::create_symlink(dir.path() / "fifo", dir.path() / "to-fifo");
  fs::create_symlink("to-fifo", dir.path() / "to-link-to-fifo");
  fs::create_symlink("loop-b", dir.path() / "loop-a");
  fs::create_symlink("loop-a", dir.path() / "loop-b");
  // A character device of our own where the system lets us make one (root).
  const bool device = ::mknod(dir.file("null").c_str(), S_IFCHR | 0600, ::makedev(1, 3)) == 0;
  struct Case {
    std::string path, message;
  };
  std::vector<Case> refused = {
      {dir.file("fifo"), "the report would be written to " + dir.file("fifo") +
                             ", which is a FIFO: outputs are regular files; nothing was written."},
      {dir.file("sock"), "the report would be written to " + dir.file("sock") +
                             ", which is a socket: outputs are regular files; nothing was "
                             "written."},
      {dir.file("to-null"), "the report would be written to " + dir.file("to-null") +
                                ", which is a link to /dev/null, a character device: outputs are "
                                "regular files; nothing was written."},
      {dir.file("to-link-to-fifo"), "the report would be written to " +
                                        dir.file("to-link-to-fifo") + ", which is a link to " +
                                        dir.file("fifo") +
                                        ", a FIFO: outputs are regular files; nothing was "
                                        "written."},
      {dir.file("loop-a"),
       "cannot write " + dir.file("loop-a") + ": too many levels of symbolic links"},
  };
  if (device)
    refused.push_back({dir.file("null"), "the report would be written to " + dir.file("null") +
                                             ", which is a character device: outputs are "
                                             "regular files; nothing was written."});
  for (const Case& c : refused) {
    OutputTransaction out;
    write_file(out.add(dir.file("first.txt"), "the workbook"), "first");
    try {
      out.add(c.path, "the report");
      ADD_FAILURE() << c.path;
    } catch (const ValueError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
  ::close(sock);
  EXPECT_TRUE(fs::is_fifo(dir.path() / "fifo"));
  EXPECT_TRUE(fs::is_symlink(dir.path() / "to-null"));
  if (device) {
    EXPECT_TRUE(fs::is_character_file(dir.path() / "null"));
  }
  EXPECT_FALSE(fs::exists(dir.path() / "first.txt"));

  // A link to a file, and a link to where no file is yet: the target is
  // written (in the target's folder), the link stays.
  fs::create_directories(dir.path() / "elsewhere");
  write_file(dir.file("elsewhere/real.csv"), "old");
  fs::create_symlink("elsewhere/real.csv", dir.path() / "link.csv");
  fs::create_symlink(dir.path() / "elsewhere/new.csv", dir.path() / "dangling.csv");
  OutputTransaction out;
  write_file(out.add(dir.file("link.csv"), "the table"), "new");
  write_file(out.add(dir.file("dangling.csv"), "the curves"), "made");
  EXPECT_EQ(out.commit(),
            (std::vector<std::string>{dir.file("link.csv"), dir.file("dangling.csv")}));
  EXPECT_TRUE(fs::is_symlink(dir.path() / "link.csv"));
  EXPECT_TRUE(fs::is_symlink(dir.path() / "dangling.csv"));
  EXPECT_EQ(read_file(dir.file("elsewhere/real.csv")), "new");
  EXPECT_EQ(read_file(dir.file("elsewhere/new.csv")), "made");
  EXPECT_EQ(entries(dir.path() / "elsewhere"), (std::vector<std::string>{"new.csv", "real.csv"}));
}

// An output that is an input of the command is refused, by whatever name
// it is given (the path, a link, a hard link), before anything is written;
// an input named after the outputs were added is checked against them too.
TEST(OutputTransaction, AnOutputNeverReplacesAnInput) {
  TempDir dir;
  write_file(dir.file("labels.csv"), "labels");
  fs::create_hard_link(dir.path() / "labels.csv", dir.path() / "hard.csv");
  fs::create_symlink("labels.csv", dir.path() / "soft.csv");
  InputFiles inputs;
  inputs.add(dir.file("labels.csv"), "the label file");
  inputs.add(dir.file("absent.csv"), "the parameter table");  // not there: nothing to protect
  for (const std::string name : {"labels.csv", "hard.csv", "soft.csv"}) {
    OutputTransaction out;
    out.protect(inputs);
    try {
      out.add(dir.file(name), "the report");
      ADD_FAILURE() << name;
    } catch (const ValueError& e) {
      EXPECT_EQ(std::string(e.what()),
                name == "labels.csv"
                    ? "the report would be written to " + dir.file(name) +
                          ", which is the label file read as an input: nothing was written."
                    : "the report would be written to " + dir.file(name) +
                          ", which is the label file " + dir.file("labels.csv") +
                          " read as an input: nothing was written.");
    }
  }
  {
    OutputTransaction out;
    write_file(out.add(dir.file("hard.csv"), "the curves"), "x");
    InputFiles late;
    late.add(dir.file("labels.csv"), "the label file");
    EXPECT_THROW(out.protect(late), ValueError);
  }
  OutputTransaction out;
  out.protect(inputs);
  write_file(out.add(dir.file("absent.csv"), "the table"), "fine");
  out.commit();
  EXPECT_EQ(read_file(dir.file("labels.csv")), "labels");
  EXPECT_EQ(read_file(dir.file("absent.csv")), "fine");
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
