#include "plot/parallel_drawing.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QImage>
#include <algorithm>
#include <bit>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "base/errors.h"
#include "base/write_all.h"
#include "figures/figure_codec.h"
#include "figures/figure_formats.h"
#include "plot/png_row_encoding.h"
#include "plot/png_row_writer.h"
#include "plot/raster_export.h"

namespace sm {

namespace {

constexpr int kMaxProcesses = 8;
// What a drawing process says of a band: drawn into its slot (then its top
// row, its rows, whether another follows and its encoded rows' checksum),
// or failed (then its kind, a line break and its message).
constexpr char kDrawn = 'R';
constexpr char kFailed = 'F';

// A band as a drawing process announces it.
struct BandNote {
  std::int32_t top = 0;
  std::int32_t rows = 0;
  std::uint8_t more = 0;
  std::uint32_t adler = 0;

  // Its bytes on the pipe, after the byte that says a band is drawn: one
  // layout, written and read here alone.
  static constexpr std::size_t kBytes = 4 + 4 + 1 + 4;
  void pack(char* out) const {
    std::memcpy(out, &top, 4);
    std::memcpy(out + 4, &rows, 4);
    out[8] = static_cast<char>(more);
    std::memcpy(out + 9, &adler, 4);
  }
  static BandNote unpack(const char* in) {
    BandNote n;
    std::memcpy(&n.top, in, 4);
    std::memcpy(&n.rows, in + 4, 4);
    n.more = static_cast<std::uint8_t>(in[8]);
    std::memcpy(&n.adler, in + 9, 4);
    return n;
  }
};

int usable_cores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return std::max(1, CPU_COUNT(&set));
}

// One byte; false at the end of the pipe.
bool read_byte(int fd, char& c) {
  for (;;) {
    const ssize_t n = ::read(fd, &c, 1);
    if (n == 1) return true;
    if (n == 0) return false;
    if (errno != EINTR) throw IOError(std::strerror(errno));
  }
}

// Exactly `size` bytes; false at the end of the pipe before them.
bool read_exact(int fd, char* out, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::read(fd, out, size);
    if (n == 0) return false;
    if (n < 0) {
      if (errno == EINTR) continue;
      throw IOError(std::strerror(errno));
    }
    out += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

std::string read_rest(int fd) {
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      text.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      return text;
    }
  }
}

// Memory shared with the drawing processes: one band's slot for each.
class SharedSlots {
 public:
  SharedSlots(int count, std::size_t slot_bytes) : slot_bytes_(slot_bytes) {
    size_ = slot_bytes * static_cast<std::size_t>(count);
    void* p = ::mmap(nullptr, size_, PROT_READ | PROT_WRITE,
                     MAP_SHARED | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED)
      throw IOError(fmt::format("no memory for bands: {}", std::strerror(errno)));
    bytes_ = static_cast<unsigned char*>(p);
  }
  ~SharedSlots() { ::munmap(bytes_, size_); }
  SharedSlots(const SharedSlots&) = delete;
  SharedSlots& operator=(const SharedSlots&) = delete;
  // Drawer i's slot and its size.
  std::span<unsigned char> slot(int i) {
    return {bytes_ + slot_bytes_ * static_cast<std::size_t>(i), slot_bytes_};
  }

 private:
  unsigned char* bytes_ = nullptr;
  std::size_t size_ = 0;
  std::size_t slot_bytes_ = 0;
};

// The bytes of a row in a slot: encoded as the file holds it for a writer
// that takes it, else the canvas's 32 bits a pixel.
std::size_t slot_line_bytes(bool encoded, int width) {
  return encoded ? png_encoded_row_bytes(width) : static_cast<std::size_t>(width) * 4;
}

// A drawing process's bands into its slot, one at a time: each waits until
// the writer has taken the one before. Encoded rows are encoded and summed
// on the way in, here, rather than by the one process that writes the file.
class SlotWriter : public RowWriter {
 public:
  SlotWriter(std::span<unsigned char> slot, bool encoded, int drawn_fd, int free_fd)
      : slot_(slot), encoded_(encoded), drawn_fd_(drawn_fd), free_fd_(free_fd) {}
  void begin_band(int top, int rows, bool more) override {
    note_ = {top, rows, static_cast<std::uint8_t>(more)};
  }
  void write_rows(const QImage& band, int rows) override {
    char token = 0;
    if (used_ && !read_byte(free_fd_, token)) throw IOError("the figure's writer is gone");
    used_ = true;
    const std::size_t line = slot_line_bytes(encoded_, band.width());
    if (rows < 0 || line * static_cast<std::size_t>(rows) > slot_.size())
      throw IOError(fmt::format("a band of {} rows does not fit its slot", rows));
    // Summed row by row, while the row is in the cache.
    std::uint32_t adler = 1;  // of nothing
    for (int y = 0; y < rows; ++y) {
      unsigned char* out = slot_.data() + line * static_cast<std::size_t>(y);
      if (!encoded_) {
        std::memcpy(out, band.constScanLine(y), line);
        continue;
      }
      png_encode_row(reinterpret_cast<const std::uint32_t*>(band.constScanLine(y)), band.width(),
                     out);
      adler = rows_adler32(adler, out, line);
    }
    note_.adler = adler;
    char said[1 + BandNote::kBytes] = {kDrawn};
    note_.pack(said + 1);
    write_all(drawn_fd_, std::string_view(said, sizeof said));
  }
  void finish() override {}

 private:
  std::span<unsigned char> slot_;
  bool encoded_;
  int drawn_fd_;
  int free_fd_;
  bool used_ = false;
  BandNote note_;
};

// Draws the share's bands and ends: what it made is left to the system (the
// bands are in the drawer's hands), which spares taking the toolkit down.
[[noreturn]] void draw_share(const FigureJob& job, int band_rows, BandShare share,
                             std::span<unsigned char> slot, bool encoded, int drawn_fd,
                             int free_fd) {
  try {
    static int argc = 1;
    static char name[] = "submarining-draw";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    (void)app;
    SlotWriter out(slot, encoded, drawn_fd, free_fd);
    draw_raster(job.figure, job.logical_dpi, band_rows, out, {}, share);
  } catch (const std::exception& e) {
    try {
      write_all(drawn_fd, std::string(1, kFailed) + kind_name(e) + "\n" + e.what());
    } catch (const Error&) {
    }
    ::_exit(1);
  }
  ::_exit(0);
}

// The drawing processes and this side's ends of their pipes. Those still
// running when it ends (a failure here or there) are stopped and reaped.
class Drawers {
 public:
  struct Drawer {
    pid_t pid = -1;
    int drawn = -1;  // bands drawn: read here
    int free = -1;   // the slot taken: written here
  };
  ~Drawers() {
    for (Drawer& d : drawers_) {
      close_ends(d);
      if (d.pid > 0) {
        ::kill(d.pid, SIGKILL);
        reap(d);
      }
    }
  }
  Drawers() = default;
  Drawers(const Drawers&) = delete;
  Drawers& operator=(const Drawers&) = delete;

  // Forks the drawer of `share`; the child draws and never returns.
  void start(const FigureJob& job, int band_rows, BandShare share, std::span<unsigned char> slot,
             bool encoded) {
    int drawn[2], free[2];
    if (::pipe2(drawn, O_CLOEXEC) != 0) throw IOError(std::strerror(errno));
    if (::pipe2(free, O_CLOEXEC) != 0) {
      ::close(drawn[0]);
      ::close(drawn[1]);
      throw IOError(std::strerror(errno));
    }
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
      // Ends with this process; one that already ended has left it to another.
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (::getppid() != parent) ::_exit(1);
      // The figure's report is this process's parent's alone: its reader sees
      // the end of it when the parent ends.
      const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
      if (null >= 0) ::dup2(null, STDOUT_FILENO);
      for (Drawer& d : drawers_) close_ends(d);
      ::close(drawn[0]);
      ::close(free[1]);
      draw_share(job, band_rows, share, slot, encoded, drawn[1], free[0]);
    }
    ::close(drawn[1]);
    ::close(free[0]);
    if (pid < 0) {
      const int error = errno;
      ::close(drawn[0]);
      ::close(free[1]);
      throw IOError(fmt::format("cannot start a drawing process: {}", std::strerror(error)));
    }
    drawers_.push_back({pid, drawn[0], free[1]});
  }

  // Waits for drawer `i`'s next band; throws its failure, or the way it ended.
  BandNote wait_band(int i) {
    Drawer& d = drawers_[static_cast<std::size_t>(i)];
    char said = 0;
    char note[BandNote::kBytes];
    if (read_byte(d.drawn, said) && said == kDrawn && read_exact(d.drawn, note, sizeof note))
      return BandNote::unpack(note);
    throw_end(d, said == kFailed ? read_rest(d.drawn) : std::string());
  }

  // Drawer `i` may draw its next band into its slot; throws as wait_band
  // when it is gone.
  void free_slot(int i) {
    Drawer& d = drawers_[static_cast<std::size_t>(i)];
    const char token = 'F';
    for (;;) {
      const ssize_t n = ::write(d.free, &token, 1);
      if (n == 1) return;
      if (n < 0 && errno == EINTR) continue;
      break;
    }
    // Gone: what it said last (a failure, if it had one) tells why.
    const std::string text = read_rest(d.drawn);
    throw_end(d, text.starts_with(kFailed) ? text.substr(1) : std::string());
  }

  // Waits for every drawer to end; throws when one failed.
  void finish() {
    for (Drawer& d : drawers_) {
      close_ends(d);
      const int status = reap(d);
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw IOError("a drawing process ended without drawing its bands");
    }
  }

 private:
  static void close_ends(Drawer& d) {
    if (d.drawn >= 0) ::close(d.drawn);
    if (d.free >= 0) ::close(d.free);
    d.drawn = d.free = -1;
  }
  // A drawer that ended: its failure (kind, line break, message) when it
  // sent one, else the way it ended.
  [[noreturn]] static void throw_end(Drawer& d, const std::string& failure) {
    const int status = reap(d);
    const std::size_t line = failure.find('\n');
    if (line != std::string::npos) throw_of_kind(failure.substr(0, line), failure.substr(line + 1));
    if (WIFSIGNALED(status))
      throw IOError(fmt::format("a drawing process stopped with signal {}", WTERMSIG(status)));
    throw IOError(fmt::format("a drawing process ended with status {}", WEXITSTATUS(status)));
  }
  static int reap(Drawer& d) {
    int status = 0;
    while (::waitpid(d.pid, &status, 0) < 0 && errno == EINTR) {
    }
    d.pid = -1;
    return status;
  }

  std::vector<Drawer> drawers_;
};

}  // namespace

int drawing_processes(const FigureJob& job) {
  const FigureFormat format =
      figure_format(job.path, job.shown_as.empty() ? job.path : job.shown_as);
  if (!is_raster(format)) return 1;
  const RasterGeometry g = raster_geometry(job.figure, job.logical_dpi);
  if (g.width <= 0 || g.height <= 0) return 1;
  const int band_rows = band_rows_for(g.width, g.height, job.band_rows);
  const int bands = (g.height + band_rows - 1) / band_rows;
  const int wanted = job.processes > 0 ? job.processes : usable_cores();
  return std::max(1, std::min({wanted, bands, kMaxProcesses}));
}

void draw_in_processes(const FigureJob& job, int processes,
                       const std::function<void(int done, int total)>& progress) {
  const std::string& name = job.shown_as.empty() ? job.path : job.shown_as;
  const FigureFormat format = figure_format(job.path, name);
  try {
    const RasterGeometry g = raster_geometry(job.figure, job.logical_dpi);
    // Bands of 64 MiB over all drawers: each holds a band drawn and one in
    // its slot, so memory stays near that of one drawer (twice that where
    // bands are lengthened to whole cells).
    const int band_rows = job.band_rows > 0
                              ? band_rows_for(g.width, g.height, job.band_rows)
                              : std::max(1, band_rows_for(g.width, g.height, 0) / processes);
    const int slot_rows = static_cast<int>(std::min<std::int64_t>(g.height, 2LL * band_rows));
    const bool encoded = takes_encoded_rows(format, g);
    const std::size_t line = slot_line_bytes(encoded, g.width);
    SharedSlots shared(processes, static_cast<std::size_t>(slot_rows) * line);
    Drawers drawers;
    for (int i = 0; i < processes; ++i)
      drawers.start(job, band_rows, {i, processes}, shared.slot(i), encoded);
    // A drawing process that is gone is told by its pipe, not by a signal here.
    std::signal(SIGPIPE, SIG_IGN);
    const auto out = open_raster_file(format, QString::fromStdString(job.path), g, job.figure.dpi);
    for (int top = 0, band = 0; top < g.height; ++band) {
      const int i = band % processes;
      const BandNote note = drawers.wait_band(i);
      // The processes plan the bands alike; one that did not would
      // misplace rows, so the file is refused rather than written.
      if (note.top != top || note.rows <= 0 || note.rows > std::min(slot_rows, g.height - top))
        throw IOError(
            fmt::format("a drawing process drew rows {} to {} where rows from {} were due",
                        note.top, std::int64_t{note.top} + note.rows, top));
      const int rows = note.rows;
      if (encoded) {
        out->write_encoded_rows(shared.slot(i).data(), line * static_cast<std::size_t>(rows), rows,
                                note.adler);
      } else {
        out->write_rows(QImage(shared.slot(i).data(), g.width, rows, static_cast<qsizetype>(line),
                               QImage::Format_RGB32),
                        rows);
      }
      if (note.more != 0) drawers.free_slot(i);
      top += rows;
      if (progress) progress(top, g.height);
    }
    out->finish();
    drawers.finish();
  } catch (const IOError& e) {
    throw IOError(fmt::format("cannot write the figure {}: {}", name, e.what()));
  }
}

}  // namespace sm
