// Many positional reads of local files in one system call. A load reads one
// small span per state: on machines where a system call costs as much as
// copying several kilobytes, one call per span is most of a run's reading.
// The kernel's submission ring takes a batch and waits for it in one call;
// where it is refused, its asynchronous reads take a batch in two calls
// (for files not opened for direct access they read there and then).
#pragma once

#include <linux/aio_abi.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "binout/read_ring.h"

namespace sm::lsda {

class Diskfile;

class BatchedReads {
 public:
  // Reads at most this many pieces per call.
  static constexpr std::size_t kMaxPieces = 32;

  // How the pieces go to the system: the best it allows (a ring, else
  // asynchronous reads, else one by one), or one way alone (tests). A way
  // the system refuses falls back to reading each piece by itself, as
  // Diskfile::read_at does.
  enum class Calls { best, ring, asynchronous, one_by_one };
  explicit BatchedReads(Calls calls = Calls::best);
  ~BatchedReads();
  BatchedReads(const BatchedReads&) = delete;
  BatchedReads& operator=(const BatchedReads&) = delete;

  // Queues [pos, pos + size) of `file` (opened for reading) into `out`.
  void add(const Diskfile& file, std::uint64_t pos, unsigned char* out, std::size_t size);
  // Reads every queued piece, then forgets them. A piece the batch read
  // short or not at all is read again by itself, which throws as
  // Diskfile::read_at does on a cut file or a failing disk.
  void run();

 private:
  struct Piece {
    const Diskfile* file;
    std::uint64_t pos;
    unsigned char* out;
    std::size_t size;
  };
  // Pieces [first, first + count), count <= kMaxPieces: the number read
  // whole by the batch; the others' results are in done_.
  void submit(std::size_t first, std::size_t count);

  std::unique_ptr<ReadRing> ring_;
  std::vector<ReadRing::Read> ring_reads_;
  aio_context_t context_ = 0;
  std::vector<Piece> pieces_;
  std::vector<std::size_t> done_;  // bytes each piece got from the batch
  std::vector<iocb> blocks_;
  std::vector<iocb*> block_pointers_;
  std::vector<io_event> events_;
};

}  // namespace sm::lsda
