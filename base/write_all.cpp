/*
 * Loops until the system has taken every byte, then adds the file's name to a failure. The atomic
 * form writes to the path its transaction hands out, reports errors under the target's name, and
 * commits only after the file was written and closed.
 */
#include "base/write_all.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/errors.h"
#include "base/output_transaction.h"

namespace sm {

void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw IOError(std::strerror(errno));
    // A zero count sets no errno and would loop forever.
    if (n == 0) throw IOError("nothing more could be written");
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void write_file(const std::string& path, std::string_view bytes, const std::string& shown_as) {
  const std::string& name = shown_as.empty() ? path : shown_as;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) throw IOError(fmt::format("cannot write {}: {}", name, std::strerror(errno)));
  try {
    write_all(fd, bytes);
  } catch (const IOError& e) {
    ::close(fd);
    throw IOError(fmt::format("cannot write {}: {}", name, e.what()));
  }
  // Some file systems report a failed write only at close, so its result counts too.
  if (::close(fd) != 0)
    throw IOError(fmt::format("cannot write {}: {}", name, std::strerror(errno)));
}

void write_file_atomically(const std::string& path, std::string_view bytes, const std::string& what,
                           const InputFiles* inputs) {
  OutputTransaction out;
  if (inputs != nullptr) out.protect(*inputs);
  write_file(out.add(path, what), bytes, path);
  out.commit();
}

}  // namespace sm
