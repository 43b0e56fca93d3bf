// Standard output and standard error whose write failures are kept: a full
// disk or a closed pipe behind them must fail the command, not vanish.
#pragma once

#include <streambuf>
#include <string>
#include <vector>

namespace sm::cli {

class CheckedOutput : public std::streambuf {
 public:
  // `buffer` bytes are gathered before a write; 0 writes at once.
  CheckedOutput(int fd, std::size_t buffer);
  ~CheckedOutput() override;
  CheckedOutput(const CheckedOutput&) = delete;
  CheckedOutput& operator=(const CheckedOutput&) = delete;

  // The system's reason for the first failed write, or "".
  const std::string& failure() const { return failure_; }

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  int sync() override;

 private:
  bool write_out(const char* data, std::size_t size);
  bool drain();

  int fd_;
  std::vector<char> buffer_;
  std::string failure_;
};

// Puts checked buffers under std::cout and std::cerr for its lifetime.
class CheckedStandardStreams {
 public:
  CheckedStandardStreams();
  ~CheckedStandardStreams();
  CheckedStandardStreams(const CheckedStandardStreams&) = delete;
  CheckedStandardStreams& operator=(const CheckedStandardStreams&) = delete;

  // Flushes both; the command's exit status: `status`, or 1 when a write
  // failed (reported on standard error while it still takes lines).
  int finish(int status);

 private:
  CheckedOutput out_, err_;
  std::streambuf* saved_out_;
  std::streambuf* saved_err_;
};

}  // namespace sm::cli
