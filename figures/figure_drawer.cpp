#include "figures/figure_drawer.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "base/errors.h"
#include "base/write_all.h"
#include "figures/figure_codec.h"

extern char** environ;

namespace sm {

namespace {

// How often a wait for the drawers looks at the cancel flag.
constexpr int kPollMs = 50;

// The drawer's environment: off screen, and none of the toolkit's scaling,
// so that a figure's pixels depend on nothing but the figure.
std::vector<std::string> drawer_environment() {
  static const char* const kDropped[] = {"QT_QPA_PLATFORM=",
                                         "QT_SCALE_FACTOR=",
                                         "QT_SCREEN_SCALE_FACTORS=",
                                         "QT_AUTO_SCREEN_SCALE_FACTOR=",
                                         "QT_ENABLE_HIGHDPI_SCALING=",
                                         "QT_FONT_DPI=",
                                         "QT_SCALE_FACTOR_ROUNDING_POLICY=",
                                         "QT_USE_PHYSICAL_DPI="};
  std::vector<std::string> env;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    const std::string_view v(*e);
    bool dropped = false;
    for (const char* d : kDropped) dropped = dropped || v.starts_with(d);
    if (!dropped) env.emplace_back(v);
  }
  env.emplace_back("QT_QPA_PLATFORM=offscreen");
  return env;
}

class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() { reset(); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  Descriptor(Descriptor&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
  Descriptor& operator=(Descriptor&& o) noexcept {
    if (this != &o) {
      reset();
      fd_ = o.fd_;
      o.fd_ = -1;
    }
    return *this;
  }
  int get() const { return fd_; }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

// One drawer process: its figure comes on its standard input; its standard
// output carries "progress <done> <total>" lines, then on a failure
// "failure", the failure's kind and its message, a line each.
class Drawer {
 public:
  Drawer(const FigureFile& file, const DrawingOptions& options, const std::vector<char*>& env,
         const std::string& program)
      : file_(file) {
    // The job lives in memory: a pipe would need a writer that waits on the drawer.
    Descriptor job(::memfd_create("figure", MFD_CLOEXEC));
    if (job.get() < 0)
      throw IOError(fmt::format("cannot start drawing {}: {}", file.target, std::strerror(errno)));
    try {
      write_all(job.get(),
                encode_figure_job(*file.figure, file.path, file.target, options.band_rows,
                                  options.logical_dpi, options.processes));
    } catch (const IOError& e) {
      throw IOError(fmt::format("cannot start drawing {}: {}", file.target, e.what()));
    }
    if (::lseek(job.get(), 0, SEEK_SET) != 0) throw IOError(std::strerror(errno));
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) throw IOError(std::strerror(errno));
    Descriptor write_end(ends[1]);
    report_ = Descriptor(ends[0]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, job.get(), STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, write_end.get(), STDOUT_FILENO);
    // A group of its own: Ctrl-C at a terminal reaches this process only,
    // which then stops the drawer and reports the cancel.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    // Its parent, so that it can tell whether this process is gone before it
    // asked to be ended with it.
    const std::string parent = std::to_string(::getpid());
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>("--parent"),
                    const_cast<char*>(parent.c_str()), nullptr};
    const int spawned =
        ::posix_spawn(&pid_, program.c_str(), &actions, &attributes, argv, env.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
      pid_ = -1;
      throw IOError(
          fmt::format("cannot start the figure drawer {}: {}", program, std::strerror(spawned)));
    }
  }
  ~Drawer() { stop(); }
  Drawer(const Drawer&) = delete;
  Drawer& operator=(const Drawer&) = delete;

  int report_fd() const { return report_.get(); }
  bool running() const { return pid_ > 0; }
  // The share of its figure drawn, 0 to 1.
  double done() const { return pid_ > 0 ? progress_ : 1.0; }

  // Takes what the drawer reported; at its end, reaps it. True when its
  // progress moved.
  bool read_report() {
    char buffer[4096];
    const ssize_t n = ::read(report_.get(), buffer, sizeof buffer);
    if (n > 0) {
      message_.append(buffer, static_cast<std::size_t>(n));
      return take_progress();
    }
    if (n < 0 && errno == EINTR) return false;
    report_.reset();
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
    constexpr std::string_view kFailure = "failure\n";
    const std::size_t line = message_.find('\n', kFailure.size());
    if (message_.starts_with(kFailure) && line != std::string::npos) {
      failure_ = {message_.substr(kFailure.size(), line - kFailure.size()),
                  message_.substr(line + 1)};
    } else if (WIFSIGNALED(status)) {
      failure_ = {"io", fmt::format("cannot write the figure {}: its drawer stopped with signal {}",
                                    file_.target, WTERMSIG(status))};
    } else {
      failure_ = {"io", fmt::format("cannot write the figure {}: its drawer ended with status {}",
                                    file_.target, WEXITSTATUS(status))};
    }
    return true;
  }

  // Kind and message of a failure.
  const std::optional<std::pair<std::string, std::string>>& failure() const { return failure_; }

  void stop() noexcept {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
  }

 private:
  // Consumes the complete progress lines at the front of what was read.
  bool take_progress() {
    bool moved = false;
    std::size_t end = 0;
    while (message_.starts_with("progress ") && (end = message_.find('\n')) != std::string::npos) {
      unsigned long long done = 0, total = 0;
      if (std::sscanf(message_.c_str(), "progress %llu %llu", &done, &total) == 2 && total > 0 &&
          done <= total) {
        progress_ = static_cast<double>(done) / static_cast<double>(total);
        moved = true;
      }
      message_.erase(0, end + 1);
    }
    return moved;
  }

  const FigureFile& file_;
  pid_t pid_ = -1;
  Descriptor report_;
  std::string message_;
  double progress_ = 0;
  std::optional<std::pair<std::string, std::string>> failure_;
};

}  // namespace

std::string figure_drawer_path_for(const std::string& self) {
  namespace fs = std::filesystem;
  const fs::path program(self);
  if (!program.is_absolute())
    throw IOError("cannot find the figure drawer: the path of the running program is unknown");
  const fs::path dir = program.parent_path();
  const fs::path beside = dir / "submarining-draw";
  const fs::path installed = (dir / "../libexec/submarining/submarining-draw").lexically_normal();
  for (const fs::path& candidate : {beside, installed}) {
    if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  throw IOError(fmt::format("cannot find the figure drawer: neither {} nor {} is there",
                            beside.string(), installed.string()));
}

std::string figure_drawer_path() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return figure_drawer_path_for(ec ? std::string() : self.string());
}

void draw_figures(const std::vector<FigureFile>& figures, const std::atomic<bool>* cancel,
                  const DrawingOptions& options) {
  static const std::vector<std::string> environment = drawer_environment();
  std::vector<char*> env;
  env.reserve(environment.size() + 1);
  for (const std::string& e : environment) env.push_back(const_cast<char*>(e.c_str()));
  env.push_back(nullptr);
  if (cancel != nullptr && cancel->load()) throw Cancelled("Evaluation cancelled.");
  const std::string program = figure_drawer_path();
  std::vector<std::unique_ptr<Drawer>> drawers;  // stopped when they go
  drawers.reserve(figures.size());
  for (const FigureFile& f : figures)
    drawers.push_back(std::make_unique<Drawer>(f, options, env, program));
  const auto report_progress = [&] {
    if (!options.progress || drawers.empty()) return;
    double done = 0;
    for (const auto& d : drawers) done += d->done();
    options.progress(done / static_cast<double>(drawers.size()));
  };
  for (;;) {
    std::vector<pollfd> waiting;
    std::vector<Drawer*> owners;
    for (const auto& d : drawers) {
      if (!d->running()) continue;
      waiting.push_back({d->report_fd(), POLLIN, 0});
      owners.push_back(d.get());
    }
    if (waiting.empty()) break;
    if (cancel != nullptr && cancel->load()) throw Cancelled("Evaluation cancelled.");
    const int ready = ::poll(waiting.data(), waiting.size(), kPollMs);
    if (ready < 0 && errno != EINTR) throw IOError(std::strerror(errno));
    bool moved = false;
    for (std::size_t i = 0; ready > 0 && i < waiting.size(); ++i) {
      if (waiting[i].revents != 0) moved = owners[i]->read_report() || moved;
    }
    if (moved) report_progress();
    // One figure failed: the others are stopped, its error told; a cancel
    // that came meanwhile wins.
    for (const auto& d : drawers) {
      if (d->failure() && cancel != nullptr && cancel->load()) {
        throw Cancelled("Evaluation cancelled.");
      }
      if (d->failure()) throw_of_kind(d->failure()->first, d->failure()->second);
    }
  }
  if (cancel != nullptr && cancel->load()) throw Cancelled("Evaluation cancelled.");
}

}  // namespace sm
