#include "base/read_input.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/errors.h"

namespace sm {

namespace {

// Read between two looks at the cancel flag: a share's reads can be slow.
constexpr std::size_t kChunkBytes = std::size_t{1} << 20;
constexpr std::size_t kTailBytes = std::size_t{64} << 10;
constexpr int kPollMs = 100;

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

[[noreturn]] void too_large(const std::string& path, std::uint64_t bytes, std::uint64_t max,
                            const std::string& what, bool at_least) {
  throw ValueError(fmt::format("{} has {}{} bytes, more than {} MiB: this is no {}.", path,
                               at_least ? "more than " : "", at_least ? max : bytes, max >> 20,
                               what));
}

}  // namespace

std::string read_input(const std::string& path, std::uint64_t max_bytes, const std::string& what,
                       const std::atomic<bool>* cancel, const std::string& cancelled) {
  const auto stop = [&] {
    if (cancel != nullptr && cancel->load()) throw Cancelled(cancelled);
  };
  stop();
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR)
      throw FileNotFoundError(fmt::format("No such file or directory: '{}'", path));
    throw IOError(fmt::format("cannot read {}: {}", path, std::strerror(errno)));
  }
  if (S_ISDIR(st.st_mode)) throw IOError(fmt::format("cannot read {}: it is a folder", path));
  const bool regular = S_ISREG(st.st_mode);
  if (regular && static_cast<std::uint64_t>(st.st_size) > max_bytes)
    too_large(path, static_cast<std::uint64_t>(st.st_size), max_bytes, what, false);
  // Not blocking: a FIFO's open would wait for a writer, and a read for its
  // bytes, beyond the reach of a cancel.
  const Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) throw IOError(fmt::format("cannot read {}: {}", path, std::strerror(errno)));
  std::string bytes;
  const std::size_t expected = regular ? static_cast<std::size_t>(st.st_size) : 0;
  bytes.reserve(expected + kTailBytes);
  for (;;) {
    stop();
    if (bytes.size() > max_bytes) too_large(path, bytes.size(), max_bytes, what, true);
    if (!regular) {
      // A FIFO reads as ended while no writer has come yet: wait for bytes
      // or for its writer to have gone.
      pollfd p{fd.get(), POLLIN, 0};
      const int ready = ::poll(&p, 1, kPollMs);
      if (ready < 0 && errno != EINTR)
        throw IOError(fmt::format("cannot read {}: {}", path, std::strerror(errno)));
      if (ready <= 0) continue;
    }
    const std::size_t at = bytes.size();
    // A file's own size in pieces, then a small read that finds its end.
    const std::size_t want =
        regular && at < expected ? std::min(kChunkBytes, expected - at) : kTailBytes;
    bytes.resize(at + want);
    const ssize_t n = ::read(fd.get(), bytes.data() + at, want);
    const int error = errno;
    bytes.resize(at + (n > 0 ? static_cast<std::size_t>(n) : 0));
    if (n > 0) continue;
    if (n == 0) break;
    if (error == EINTR) continue;
    if (error == EAGAIN || error == EWOULDBLOCK) continue;
    throw IOError(fmt::format("cannot read {}: {}", path, std::strerror(error)));
  }
  if (bytes.size() > max_bytes) too_large(path, bytes.size(), max_bytes, what, true);
  return bytes;
}

}  // namespace sm
