// Figures handed to the drawer process: their bytes, the drawn files against
// drawing in this process, failures with their kinds, and cancel.
#include "figures/figure_drawer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QImage>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

#include "base/errors.h"
#include "figures/figure.h"
#include "figures/figure_codec.h"
#include "plot/figure_export.h"
#include "tests/figures/every_element.h"
#include "tests/temp_dir.h"

namespace sm {
namespace {

namespace fs = std::filesystem;
using test::every_element;

class Drawer : public testing::Test {
 protected:
  void TearDown() override {
    // Every drawer was waited for: no child is left.
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
  }
  test::TempDir dir;
};

TEST_F(Drawer, FilesEqualThoseDrawnHereInEveryFormat) {
  const Figure f = every_element(5);
  std::vector<FigureFile> files;
  for (const char* ext : {".png", ".bmp", ".jpg", ".svg", ".pdf"}) {
    files.push_back({&f, dir.file(std::string("child") + ext), std::string("child") + ext});
    draw_figure_file(f, dir.file(std::string("here") + ext), {"", 0, 96});
  }
  // A screen of other than 96 dots per inch lays text out larger.
  files.push_back({&f, dir.file("child120.png"), "child120.png"});
  draw_figures({files.back()}, nullptr, {0, 120});
  draw_figure_file(f, dir.file("here120.png"), {"", 0, 120});
  files.pop_back();
  draw_figures(files, nullptr);
  for (const char* ext : {".png", ".bmp", ".jpg", "120.png"}) {
    const QImage child(QString::fromStdString(dir.file(std::string("child") + ext)));
    ASSERT_FALSE(child.isNull()) << ext;
    EXPECT_EQ(child, QImage(QString::fromStdString(dir.file(std::string("here") + ext)))) << ext;
  }
  // Vector files carry their creation date; their size is close.
  for (const char* ext : {".svg", ".pdf"}) {
    const auto child = fs::file_size(dir.file(std::string("child") + ext));
    const auto here = fs::file_size(dir.file(std::string("here") + ext));
    EXPECT_NEAR(static_cast<double>(child), static_cast<double>(here), 64.0) << ext;
  }
}

// A figure's bands drawn by several processes and joined here give the bytes
// of one process drawing them, in every raster format; with as many
// processes as bands and more, and with a last band shorter than the others.
TEST_F(Drawer, BandsDrawnByManyProcessesGiveTheBytesOfOne) {
  const Figure f = every_element(6);
  for (const char* ext : {".png", ".bmp", ".jpg"}) {
    const std::string here = dir.file(std::string("one") + ext);
    draw_figure_file(f, here, {"", 37, 96});
    for (const int processes : {2, 3, 8}) {
      const std::string name = "many" + std::to_string(processes) + ext;
      DrawingOptions options;
      options.band_rows = 37;
      options.processes = processes;
      draw_figures({{&f, dir.file(name), name}}, nullptr, options);
      EXPECT_EQ(test::read_file(dir.file(name)), test::read_file(here)) << name;
    }
  }
}

// Processes of the drawer below `drawer`.
std::vector<pid_t> children_of(pid_t drawer) {
  std::vector<pid_t> found;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string stat = test::read_file((entry.path() / "stat").string());
    const auto close = stat.rfind(") ");
    if (close == std::string::npos) continue;
    char state = 0;
    int parent = 0;
    if (std::sscanf(stat.c_str() + close + 2, "%c %d", &state, &parent) == 2 && parent == drawer)
      found.push_back(static_cast<pid_t>(std::stoi(name)));
  }
  return found;
}

// A drawing process that dies fails the figure with the way it ended, and
// the drawer leaves none of its processes behind.
TEST_F(Drawer, ADrawingProcessThatDiesFailsTheFigure) {
  Figure big = every_element(40);
  big.width_in = 40;
  big.height_in = 30;
  big.dpi = 100;
  test::write_file(dir.file("job"),
                   encode_figure_job(big, dir.file("big.png"), "big.png", 32, 96, 2));
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  const pid_t drawer = ::fork();
  if (drawer == 0) {
    const int job = ::open(dir.file("job").c_str(), O_RDONLY);
    ::dup2(job, STDIN_FILENO);
    ::dup2(report[1], STDOUT_FILENO);
    ::execl(figure_drawer_path().c_str(), "submarining-draw", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(report[1]);
  std::string said;
  char buffer[256];
  while (said.find("progress") == std::string::npos) {
    const ssize_t n = ::read(report[0], buffer, sizeof buffer);
    ASSERT_GT(n, 0) << said;
    said.append(buffer, static_cast<std::size_t>(n));
  }
  const std::vector<pid_t> helpers = children_of(drawer);
  ASSERT_EQ(helpers.size(), 2u);
  ::kill(helpers.back(), SIGKILL);
  for (ssize_t n; (n = ::read(report[0], buffer, sizeof buffer)) > 0;)
    said.append(buffer, static_cast<std::size_t>(n));
  ::close(report[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(drawer, &status, 0), drawer);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  EXPECT_NE(said.find("failure\nio\ncannot write the figure big.png: a drawing process stopped "
                      "with signal 9"),
            std::string::npos)
      << said;
  for (const pid_t helper : helpers) EXPECT_NE(::kill(helper, 0), 0) << helper;
}

TEST_F(Drawer, FailuresKeepTheirKindAndName) {
  const Figure f = every_element(1);
  // No folder to write into: the system's reason, under the name the user gave.
  try {
    draw_figures({{&f, dir.file("missing/a.png"), "/out/a.png"}}, nullptr);
    FAIL();
  } catch (const IOError& e) {
    EXPECT_NE(std::string(e.what()).find("/out/a.png"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("No such file or directory"), std::string::npos)
        << e.what();
  }
  // Too large for its format: the format's own reason; the good figure beside it is no excuse.
  Figure wide = every_element(1);
  wide.width_in = 800;  // 72000 pixels
  EXPECT_THROW(draw_figures({{&f, dir.file("fine.png"), "fine.png"},
                             {&wide, dir.file("wide.jpg"), "wide.jpg"}},
                            nullptr),
               Error);
}

// A job whose bytes are whole but whose sizes no drawing should get (a NaN
// width, a huge figure, ticks that never end) is refused before the painter
// sees it, with the reason, also by the drawer process.
TEST_F(Drawer, UnreasonableSizesAreRefusedWithTheReason) {
  const std::pair<const char*, std::function<void(Figure&)>> cases[] = {
      {"nan x 4.25 inches", [](Figure& f) { f.width_in = std::nan(""); }},
      {"1000000000 x 4.25 inches", [](Figure& f) { f.width_in = 1e9; }},
      {"6.5 x -1 inches", [](Figure& f) { f.height_in = -1; }},
      {"6.5 x 4.25 inches at 100000 dots", [](Figure& f) { f.dpi = 100000; }},
      {"the title of nan points", [](Figure& f) { f.title_size_pt = std::nan(""); }},
      {"a text of 1e+300 points", [](Figure& f) { f.cells[0].texts[0].size_pt = 1e300; }},
      {"ticks every 0", [](Figure& f) { f.cells[0].x.ticks.step = 0; }},
      {"an axis limit is inf",
       [](Figure& f) {
         f.cells[0].x.limits = std::pair{0.0, HUGE_VAL};
       }},
      {"a colour component of 2", [](Figure& f) { f.cells[0].lines[0].color.g = 2; }},
  };
  for (const auto& [why, spoil] : cases) {
    Figure f = every_element(1);
    spoil(f);
    try {
      (void)decode_figure(encode_figure(f));
      ADD_FAILURE() << why;
    } catch (const ValueError& e) {
      const std::string text = e.what();
      EXPECT_NE(text.find(why), std::string::npos) << text;
      EXPECT_EQ(text.rfind("The figure cannot be drawn: ", 0), 0u) << text;
    }
  }
  Figure huge = every_element(1);
  huge.width_in = 1e6;
  EXPECT_THROW(draw_figures({{&huge, dir.file("huge.png"), "huge.png"}}, nullptr), ValueError);
  EXPECT_FALSE(fs::exists(dir.file("huge.png")));
}

// The drawer is found beside the program or in ../libexec/submarining/ from
// it, never in the current folder: a program planted there does not run.
TEST_F(Drawer, FoundBesideTheProgramOrInstalledNeverInTheCurrentFolder) {
  const auto plant = [](const std::string& path, const std::string& marker) {
    fs::create_directories(fs::path(path).parent_path());
    test::write_file(path, "#!/bin/sh\ntouch " + marker + "\n");
    fs::permissions(path, fs::perms::owner_all);
  };
  const std::string marker = dir.file("planted-ran");
  plant(dir.file("work/submarining-draw"), marker);
  const fs::path before = fs::current_path();
  fs::current_path(dir.path() / "work");
  for (const std::string self : {"", "submarining", "bin/submarining"}) {
    try {
      (void)figure_drawer_path_for(self);
      ADD_FAILURE() << self;
    } catch (const IOError& e) {
      EXPECT_EQ(std::string(e.what()),
                "cannot find the figure drawer: the path of the running program is unknown");
    }
  }
  fs::current_path(before);
  EXPECT_FALSE(fs::exists(marker));
  // An installed layout in a prefix; the build tree's layout wins where both are.
  plant(dir.file("usr/libexec/submarining/submarining-draw"), marker);
  EXPECT_EQ(figure_drawer_path_for(dir.file("usr/bin/submarining")),
            dir.file("usr/libexec/submarining/submarining-draw"));
  plant(dir.file("usr/bin/submarining-draw"), marker);
  EXPECT_EQ(figure_drawer_path_for(dir.file("usr/bin/submarining")),
            dir.file("usr/bin/submarining-draw"));
  try {
    (void)figure_drawer_path_for(dir.file("elsewhere/submarining"));
    ADD_FAILURE();
  } catch (const IOError& e) {
    EXPECT_NE(std::string(e.what()).find("neither " + dir.file("elsewhere/submarining-draw")),
              std::string::npos)
        << e.what();
  }
}

// A drawer whose parent is already gone when it starts draws nothing; one
// whose parent lives reports its progress up to the whole figure.
TEST_F(Drawer, ExitsWhenItsParentIsGoneAndReportsProgress) {
  const Figure f = every_element(2);
  test::write_file(dir.file("job"),
                   encode_figure_job(f, dir.file("orphan.png"), "orphan.png", 16, 96));
  const std::string command = figure_drawer_path() + " --parent 2147483000 < " + dir.file("job");
  const int status = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  EXPECT_FALSE(fs::exists(dir.file("orphan.png")));

  std::vector<double> seen;
  DrawingOptions options;
  options.band_rows = 16;
  options.progress = [&seen](double done) { seen.push_back(done); };
  draw_figures({{&f, dir.file("banded.png"), "banded.png"}}, nullptr, options);
  ASSERT_GE(seen.size(), 3u);
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_EQ(seen.back(), 1.0);
}

TEST_F(Drawer, CancelStopsADrawerInTheMiddle) {
  // A superplot of 400 cells takes seconds to draw.
  Figure big = every_element(400);
  big.width_in = 100;
  big.height_in = 60;
  big.dpi = 200;
  std::atomic<bool> cancel{false};
  std::thread presser([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    cancel = true;
  });
  EXPECT_THROW(draw_figures({{&big, dir.file("big.png"), "big.png"}}, &cancel), Cancelled);
  presser.join();
  // Cancelled before it started: nothing is drawn.
  EXPECT_THROW(draw_figures({{&big, dir.file("big2.png"), "big2.png"}}, &cancel), Cancelled);
}

}  // namespace
}  // namespace sm
