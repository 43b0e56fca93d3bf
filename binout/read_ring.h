// The kernel's submission ring (io_uring), through its system calls: a batch
// of positional reads handed over and waited for in one call. Ending a ring
// costs nothing, where the kernel's asynchronous-read contexts make the
// process's exit wait for the system's grace period (30 ms here, longer than
// reading a run).
#pragma once

#include <linux/io_uring.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace sm::lsda {

class ReadRing {
 public:
  // Reads handed over in one call, at most.
  static constexpr unsigned kEntries = 32;

  struct Read {
    int fd;
    std::uint64_t pos;
    unsigned char* out;
    std::size_t size;
  };

  // Null where the system refuses a ring (an older kernel, a sandbox, a
  // system setting).
  static std::unique_ptr<ReadRing> create();
  ~ReadRing();
  ReadRing(const ReadRing&) = delete;
  ReadRing& operator=(const ReadRing&) = delete;

  // Reads reads[0..count), count <= kEntries, and waits for them all; got[k]
  // receives the bytes read k put in place (0 when it failed or was not
  // taken). Returns only once no read can write into its buffer any more.
  void run(const Read* reads, std::size_t count, std::size_t* got);

 private:
  ReadRing() = default;
  // Takes the completions there are; the number taken.
  std::size_t reap(std::size_t count, std::size_t* got);
  // Blocks until a completion arrives (or a signal, or the call fails).
  void wait_for_completions(unsigned count);

  int fd_ = -1;
  void* sq_map_ = nullptr;
  std::size_t sq_map_size_ = 0;
  void* cq_map_ = nullptr;  // sq_map_ where the kernel maps both rings in one
  std::size_t cq_map_size_ = 0;
  io_uring_sqe* sqes_ = nullptr;
  std::size_t sqes_size_ = 0;
  unsigned* sq_head_ = nullptr;
  unsigned* sq_tail_ = nullptr;
  unsigned sq_mask_ = 0;
  unsigned* sq_array_ = nullptr;
  unsigned* cq_head_ = nullptr;
  unsigned* cq_tail_ = nullptr;
  unsigned cq_mask_ = 0;
  io_uring_cqe* cqes_ = nullptr;
};

}  // namespace sm::lsda
