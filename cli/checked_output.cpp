/*
 * Puts stream buffers that write straight to a file descriptor under std::cout and std::cerr and
 * keeps the first write error. Characters gather until the buffer is full or flushed, then pass
 * through write_out, which refuses everything after a failure. finish has to be called before the
 * destructor runs, since it is what turns a kept failure into an exit status.
 */
#include "cli/checked_output.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>

#include "base/error_table.h"
#include "base/errors.h"

namespace sm::cli {

CheckedOutput::CheckedOutput(int fd, std::size_t buffer) : fd_(fd), buffer_(buffer) {
  // Without a buffer the put area stays null, so single characters go through overflow and are
  // written at once.
  if (!buffer_.empty()) setp(buffer_.data(), buffer_.data() + buffer_.size());
}

CheckedOutput::~CheckedOutput() { drain(); }

bool CheckedOutput::write_out(const char* data, std::size_t size) {
  if (!failure_.empty()) return false;  // the first reason is the one told
  while (size > 0) {
    const ssize_t n = ::write(fd_, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failure_ = n < 0 ? std::strerror(errno) : "nothing more could be written";
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool CheckedOutput::drain() {
  const auto pending = static_cast<std::size_t>(pptr() - pbase());
  const bool ok = write_out(pbase(), pending);
  // The put area is emptied even when the write failed: the pending characters are dropped, and
  // overflow always finds room after a drain.
  if (!buffer_.empty()) setp(buffer_.data(), buffer_.data() + buffer_.size());
  return ok;
}

CheckedOutput::int_type CheckedOutput::overflow(int_type c) {
  if (!drain()) return traits_type::eof();
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  const char ch = traits_type::to_char_type(c);
  if (buffer_.empty()) return write_out(&ch, 1) ? c : traits_type::eof();
  *pptr() = ch;
  pbump(1);
  return c;
}

std::streamsize CheckedOutput::xsputn(const char* s, std::streamsize n) {
  const auto size = static_cast<std::size_t>(n);
  if (size <= static_cast<std::size_t>(epptr() - pptr())) {
    std::memcpy(pptr(), s, size);
    pbump(static_cast<int>(n));
    return n;
  }
  // Pending characters go out first to keep the order; the new block then bypasses the buffer.
  if (!drain() || !write_out(s, size)) return 0;
  return n;
}

int CheckedOutput::sync() { return drain() ? 0 : -1; }

CheckedStandardStreams::CheckedStandardStreams()
    : out_(STDOUT_FILENO, 1 << 16),
      err_(STDERR_FILENO, 0),
      saved_out_(std::cout.rdbuf(&out_)),
      saved_err_(std::cerr.rdbuf(&err_)) {}

CheckedStandardStreams::~CheckedStandardStreams() {
  std::cout.flush();
  std::cout.rdbuf(saved_out_);
  std::cerr.rdbuf(saved_err_);
}

int CheckedStandardStreams::finish(int status) {
  // Buffered text may meet its first failure only in this flush, so it precedes the test.
  std::cout.flush();
  if (!out_.failure().empty()) {
    const IOError e("cannot write to standard output: " + out_.failure());
    std::cerr << error_report(e).line(e) << '\n';
    status = error_report(e).exit_status;
  }
  std::cerr.flush();
  if (!err_.failure().empty()) status = 1;
  return status;
}

}  // namespace sm::cli
