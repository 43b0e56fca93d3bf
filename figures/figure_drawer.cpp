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
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>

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

// One drawer process: its figure comes on its standard input, a failure's
// kind and message on its standard output.
class Drawer {
 public:
  Drawer(const FigureFile& file, const DrawingOptions& options, const std::vector<char*>& env)
      : file_(file) {
    // The job lives in memory: a pipe would need a writer that waits on the drawer.
    Descriptor job(::memfd_create("figure", MFD_CLOEXEC));
    if (job.get() < 0)
      throw IOError(fmt::format("cannot start drawing {}: {}", file.target, std::strerror(errno)));
    write_all(job.get(), encode_figure_job(*file.figure, file.path, file.target, options.band_rows,
                                           options.logical_dpi));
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
    const std::string program = figure_drawer_path();
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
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

  // Takes what the drawer reported; at its end, reaps it.
  void read_report() {
    char buffer[4096];
    const ssize_t n = ::read(report_.get(), buffer, sizeof buffer);
    if (n > 0) {
      message_.append(buffer, static_cast<std::size_t>(n));
      return;
    }
    if (n < 0 && errno == EINTR) return;
    report_.reset();
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return;
    const std::size_t line = message_.find('\n');
    if (line != std::string::npos) {
      failure_ = {message_.substr(0, line), message_.substr(line + 1)};
    } else if (WIFSIGNALED(status)) {
      failure_ = {"io", fmt::format("cannot write the figure {}: its drawer stopped with signal {}",
                                    file_.target, WTERMSIG(status))};
    } else {
      failure_ = {"io", fmt::format("cannot write the figure {}: its drawer ended with status {}",
                                    file_.target, WEXITSTATUS(status))};
    }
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
  const FigureFile& file_;
  pid_t pid_ = -1;
  Descriptor report_;
  std::string message_;
  std::optional<std::pair<std::string, std::string>> failure_;
};

}  // namespace

std::string figure_drawer_path() {
  static const std::string path = [] {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return (self.parent_path() / "submarining-draw").string();
  }();
  return path;
}

void draw_figures(const std::vector<FigureFile>& figures, const std::atomic<bool>* cancel,
                  const DrawingOptions& options) {
  static const std::vector<std::string> environment = drawer_environment();
  std::vector<char*> env;
  env.reserve(environment.size() + 1);
  for (const std::string& e : environment) env.push_back(const_cast<char*>(e.c_str()));
  env.push_back(nullptr);
  if (cancel != nullptr && cancel->load()) throw Cancelled("Evaluation cancelled.");
  std::vector<std::unique_ptr<Drawer>> drawers;  // stopped when they go
  drawers.reserve(figures.size());
  for (const FigureFile& f : figures) drawers.push_back(std::make_unique<Drawer>(f, options, env));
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
    for (std::size_t i = 0; ready > 0 && i < waiting.size(); ++i) {
      if (waiting[i].revents != 0) owners[i]->read_report();
    }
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
