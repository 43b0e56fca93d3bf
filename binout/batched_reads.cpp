#include "binout/batched_reads.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "binout/diskfile.h"

namespace sm::lsda {

namespace {

// glibc has no wrappers for these; libaio's are the same calls.
int io_setup(unsigned events, aio_context_t* context) {
  return static_cast<int>(::syscall(SYS_io_setup, events, context));
}
int io_destroy(aio_context_t context) {
  return static_cast<int>(::syscall(SYS_io_destroy, context));
}
long io_submit(aio_context_t context, long count, iocb** blocks) {
  return ::syscall(SYS_io_submit, context, count, blocks);
}
long io_getevents(aio_context_t context, long least, long most, io_event* events) {
  return ::syscall(SYS_io_getevents, context, least, most, events, nullptr);
}

// Rings and contexts go from load to load and last as long as the process,
// which ends them: ending a context waits for the system's grace period
// (30 ms here, longer than reading a run), making either costs little.
struct ContextPool {
  std::mutex mutex;
  std::vector<std::unique_ptr<ReadRing>> rings;
  std::vector<aio_context_t> idle;
};
ContextPool& pool() {
  static auto* const contexts = new ContextPool;  // kept past exit for threads still reading
  return *contexts;
}

aio_context_t take_context() {
  {
    const std::lock_guard<std::mutex> lock(pool().mutex);
    if (!pool().idle.empty()) {
      const aio_context_t context = pool().idle.back();
      pool().idle.pop_back();
      return context;
    }
  }
  aio_context_t context = 0;
  // Refused where the system's limit of contexts is reached or a sandbox
  // forbids the calls: the pieces are then read one by one.
  return io_setup(BatchedReads::kMaxPieces, &context) == 0 ? context : 0;
}

std::unique_ptr<ReadRing> take_ring() {
  {
    const std::lock_guard<std::mutex> lock(pool().mutex);
    if (!pool().rings.empty()) {
      std::unique_ptr<ReadRing> ring = std::move(pool().rings.back());
      pool().rings.pop_back();
      return ring;
    }
  }
  // Null where a sandbox or the system's settings forbid rings.
  return ReadRing::create();
}

}  // namespace

static_assert(BatchedReads::kMaxPieces <= ReadRing::kEntries);

BatchedReads::BatchedReads(Calls calls) {
  if (calls == Calls::best || calls == Calls::ring) ring_ = take_ring();
  if (ring_) {
    ring_reads_.resize(kMaxPieces);
  } else if (calls == Calls::best || calls == Calls::asynchronous) {
    context_ = take_context();
    blocks_.resize(kMaxPieces);
    block_pointers_.resize(kMaxPieces);
    events_.resize(kMaxPieces);
  }
}

BatchedReads::~BatchedReads() {
  // Every read it was given has ended (run() waits for them all).
  const std::lock_guard<std::mutex> lock(pool().mutex);
  if (ring_) pool().rings.push_back(std::move(ring_));
  if (context_ != 0) pool().idle.push_back(context_);
}

void BatchedReads::add(const Diskfile& file, std::uint64_t pos, unsigned char* out,
                       std::size_t size) {
  pieces_.push_back({&file, pos, out, size});
}

void BatchedReads::submit(std::size_t first, std::size_t count) {
  if (ring_) {
    for (std::size_t k = 0; k < count; ++k) {
      const Piece& p = pieces_[first + k];
      ring_reads_[k] = {p.file->descriptor(), p.pos, p.out, p.size};
    }
    ring_->run(ring_reads_.data(), count, done_.data() + first);
    return;
  }
  for (std::size_t k = 0; k < count; ++k) {
    const Piece& p = pieces_[first + k];
    iocb& block = blocks_[k];
    std::memset(&block, 0, sizeof block);
    block.aio_data = k;
    block.aio_lio_opcode = IOCB_CMD_PREAD;
    block.aio_fildes = static_cast<std::uint32_t>(p.file->descriptor());
    block.aio_buf = reinterpret_cast<std::uintptr_t>(p.out);
    block.aio_nbytes = p.size;
    block.aio_offset = static_cast<std::int64_t>(p.pos);
    block_pointers_[k] = &block;
  }
  std::size_t submitted = 0;
  while (submitted < count) {
    const long n = io_submit(context_, static_cast<long>(count - submitted),
                             block_pointers_.data() + submitted);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // the rest is read one by one
    submitted += static_cast<std::size_t>(n);
  }
  std::size_t collected = 0;
  while (collected < submitted) {
    const long n = io_getevents(context_, static_cast<long>(submitted - collected),
                                static_cast<long>(submitted - collected), events_.data());
    if (n < 0) {
      if (errno == EINTR) continue;
      // Submitted reads cannot be left to write into buffers about to be
      // reused; the context's end waits for them, and it is not reused.
      (void)io_destroy(context_);
      context_ = 0;
      return;
    }
    for (long i = 0; i < n; ++i) {
      const io_event& e = events_[static_cast<std::size_t>(i)];
      if (e.data < count && e.res > 0) done_[first + e.data] = static_cast<std::size_t>(e.res);
    }
    collected += static_cast<std::size_t>(n);
  }
}

void BatchedReads::run() {
  done_.assign(pieces_.size(), 0);
  for (std::size_t first = 0; (ring_ || context_ != 0) && first < pieces_.size();
       first += kMaxPieces)
    submit(first, std::min(kMaxPieces, pieces_.size() - first));
  std::vector<Piece> pieces = std::move(pieces_);
  pieces_.clear();
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const Piece& p = pieces[i];
    const std::size_t got = std::min(done_[i], p.size);
    if (got < p.size) p.file->read_at(p.pos + got, p.out + got, p.size - got);
  }
}

}  // namespace sm::lsda
