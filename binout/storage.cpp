#include "binout/storage.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string_view>

namespace sm::lsda {

namespace {

// File systems whose reads cross a network (or a user-space server, as FUSE
// mounts of sshfs, s3fs and the like do).
bool is_share_type(long type) {
  switch (static_cast<unsigned long>(type) & 0xffffffffUL) {
    case 0x6969UL:      // NFS
    case 0x517bUL:      // SMB
    case 0xff534d42UL:  // CIFS
    case 0xfe534d42UL:  // SMB2
    case 0x65735546UL:  // FUSE
    case 0x00c36400UL:  // Ceph
    case 0x5346414fUL:  // AFS
    case 0x6b414653UL:  // kAFS
    case 0x01021997UL:  // 9P
    case 0x0bd00bd0UL:  // Lustre
    case 0x47504653UL:  // GPFS
    case 0x19830326UL:  // BeeGFS
    case 0x564cUL:      // NCP
    case 0x73757245UL:  // Coda
    case 0x013111a8UL:  // IBRIX
    case 0x5a3c69f0UL:  // OrangeFS
      return true;
    default:
      return false;
  }
}

// The kernel's read-ahead window of the device holding a file, in bytes.
std::uint64_t read_ahead_window(dev_t device) {
  std::ifstream in(fmt::format("/sys/class/bdi/{}:{}/read_ahead_kb", major(device), minor(device)));
  std::uint64_t kib = 0;
  if (!(in >> kib)) return 128 * 1024;
  // A window of 0 disables read-ahead; very large ones only cost memory.
  return std::clamp<std::uint64_t>(kib, 128, 16 * 1024) * 1024;
}

// SUBMARINING_READS names shares the list above does not know (or a local
// disk that looks like one); otherwise the file system's type tells.
bool share_fd(int fd) {
  const char* forced = std::getenv("SUBMARINING_READS");
  const std::string_view choice = forced != nullptr ? forced : "";
  if (choice == "share" || choice == "local") return choice == "share";
  struct statfs fs {};
  return ::fstatfs(fd, &fs) == 0 && is_share_type(fs.f_type);
}

}  // namespace

ssize_t read_without_waiting(int fd, void* out, std::size_t count_bytes, std::uint64_t pos) {
  iovec io{out, count_bytes};
  for (;;) {
    const ssize_t got = ::preadv2(fd, &io, 1, static_cast<off_t>(pos), RWF_NOWAIT);
    if (got >= 0 || errno != EINTR) return got;
  }
}

Storage storage_of(int fd) {
  Storage storage;
  storage.share = share_fd(fd);
  if (!storage.share) return storage;
  struct stat st {};
  // Declared sequential, the file's read-ahead window is twice the device's,
  // as `cat` has it: each request asked for brings twice as much, for the
  // same cost of a call and a round trip.
  const bool doubled = ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL) == 0;
  if (::fstat(fd, &st) == 0)
    storage.request_size = read_ahead_window(st.st_dev) * (doubled ? 2 : 1);
  // Reads of this file are planned and announced: the kernel's own guesses
  // would add requests of their own, and on a busy FUSE mount make it drop
  // the announced ones. (This keeps the doubled window.)
  (void)::posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM);
  return storage;
}

bool looks_in_memory(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool cached = ::fstat(fd, &st) == 0 && st.st_size > 0;
  const auto size = static_cast<std::uint64_t>(cached ? st.st_size : 0);
  for (const std::uint64_t pos : {std::uint64_t{0}, size / 2, size - 1}) {
    char byte = 0;
    cached = cached && read_without_waiting(fd, &byte, 1, pos) == 1;
  }
  ::close(fd);
  return cached;
}

}  // namespace sm::lsda
