/*
 * Submits a batch of positional reads to the kernel through memory shared with it and collects
 * their results. Setup creates the ring and maps its index rings and entry array. A run fills
 * entries, publishes them by moving the submission tail, enters the kernel, then takes completions
 * until every accepted read has reported. The two sides share only head and tail counters, so
 * their acquire and release order matters, and one thread at a time may use a ring.
 */
#include "binout/read_ring.h"

#include <sched.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace sm::lsda {

namespace {

// glibc has no wrappers for these; liburing's are the same calls.
int ring_setup(unsigned entries, io_uring_params* params) {
  return static_cast<int>(::syscall(SYS_io_uring_setup, entries, params));
}
int ring_enter(int fd, unsigned submit, unsigned wait, unsigned flags) {
  return static_cast<int>(::syscall(SYS_io_uring_enter, fd, submit, wait, flags, nullptr, 0));
}

// MAP_FAILED is turned into null, so that create and the destructor can test each mapping the same
// way.
void* map_ring(int fd, std::size_t size, std::uint64_t offset) {
  void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fd,
                   static_cast<off_t>(offset));
  return p == MAP_FAILED ? nullptr : p;
}

template <typename T>
T* at(void* base, std::uint32_t offset) {
  return reinterpret_cast<T*>(static_cast<unsigned char*>(base) + offset);
}

}  // namespace

std::unique_ptr<ReadRing> ReadRing::create() {
  io_uring_params params{};
  const int fd = ring_setup(kEntries, &params);
  if (fd < 0) return nullptr;
  // From here the object owns the descriptor and each mapping as it is stored, so any early return
  // releases just what was set up so far.
  std::unique_ptr<ReadRing> ring(new ReadRing);
  ring->fd_ = fd;
  // The index array lies last in the submission ring, so its offset plus its length gives the
  // bytes to map; the completion entries end their ring likewise.
  ring->sq_map_size_ = params.sq_off.array + params.sq_entries * sizeof(unsigned);
  ring->cq_map_size_ = params.cq_off.cqes + params.cq_entries * sizeof(io_uring_cqe);
  const bool one_map = (params.features & IORING_FEAT_SINGLE_MMAP) != 0;
  if (one_map)
    ring->sq_map_size_ = ring->cq_map_size_ = std::max(ring->sq_map_size_, ring->cq_map_size_);
  ring->sq_map_ = map_ring(fd, ring->sq_map_size_, IORING_OFF_SQ_RING);
  if (ring->sq_map_ == nullptr) return nullptr;
  ring->cq_map_ = one_map ? ring->sq_map_ : map_ring(fd, ring->cq_map_size_, IORING_OFF_CQ_RING);
  if (ring->cq_map_ == nullptr) return nullptr;
  ring->sqes_size_ = params.sq_entries * sizeof(io_uring_sqe);
  ring->sqes_ = static_cast<io_uring_sqe*>(map_ring(fd, ring->sqes_size_, IORING_OFF_SQES));
  if (ring->sqes_ == nullptr) return nullptr;
  ring->sq_head_ = at<unsigned>(ring->sq_map_, params.sq_off.head);
  ring->sq_tail_ = at<unsigned>(ring->sq_map_, params.sq_off.tail);
  ring->sq_mask_ = *at<unsigned>(ring->sq_map_, params.sq_off.ring_mask);
  ring->sq_array_ = at<unsigned>(ring->sq_map_, params.sq_off.array);
  ring->cq_head_ = at<unsigned>(ring->cq_map_, params.cq_off.head);
  ring->cq_tail_ = at<unsigned>(ring->cq_map_, params.cq_off.tail);
  ring->cq_mask_ = *at<unsigned>(ring->cq_map_, params.cq_off.ring_mask);
  ring->cqes_ = at<io_uring_cqe>(ring->cq_map_, params.cq_off.cqes);
  return ring;
}

ReadRing::~ReadRing() {
  if (sqes_ != nullptr) ::munmap(sqes_, sqes_size_);
  // With a single mapping both pointers are equal, and it must be unmapped only once.
  if (cq_map_ != nullptr && cq_map_ != sq_map_) ::munmap(cq_map_, cq_map_size_);
  if (sq_map_ != nullptr) ::munmap(sq_map_, sq_map_size_);
  if (fd_ >= 0) ::close(fd_);
}

std::size_t ReadRing::reap(std::size_t count, std::size_t* got) {
  unsigned head = *cq_head_;  // only this thread moves it
  const unsigned tail = __atomic_load_n(cq_tail_, __ATOMIC_ACQUIRE);
  std::size_t taken = 0;
  for (; head != tail; ++head, ++taken) {
    const io_uring_cqe& e = cqes_[head & cq_mask_];
    // A failed read has a negative result and leaves the zero that run stored; completions come in
    // any order, so user_data says which read each belongs to.
    if (e.user_data < count && e.res > 0) got[e.user_data] = static_cast<std::size_t>(e.res);
  }
  // Released only after the entries were read, since the kernel may then reuse their slots.
  __atomic_store_n(cq_head_, head, __ATOMIC_RELEASE);
  return taken;
}

void ReadRing::wait_for_completions(unsigned count) {
  if (ring_enter(fd_, 0, count, IORING_ENTER_GETEVENTS) >= 0) return;
  // Interrupted, or a call the system failed: the reads complete all the
  // same, so the caller looks again; yield meanwhile rather than spin.
  if (errno != EINTR) ::sched_yield();
}

void ReadRing::run(const Read* reads, std::size_t count, std::size_t* got) {
  count = std::min<std::size_t>(count, kEntries);
  std::fill(got, got + count, std::size_t{0});
  if (count == 0) return;
  const unsigned head = __atomic_load_n(sq_head_, __ATOMIC_ACQUIRE);
  const unsigned tail = *sq_tail_;  // only this thread moves it
  for (std::size_t k = 0; k < count; ++k) {
    // Counters run on freely and the mask wraps them: with 32 slots and a tail of 30, four reads
    // use slots 30, 31, 0 and 1.
    const unsigned index = (tail + static_cast<unsigned>(k)) & sq_mask_;
    io_uring_sqe& e = sqes_[index];
    std::memset(&e, 0, sizeof e);
    e.opcode = IORING_OP_READ;
    e.fd = reads[k].fd;
    e.off = reads[k].pos;
    e.addr = reinterpret_cast<std::uintptr_t>(reads[k].out);
    // A longer piece is read in part; the caller reads the rest.
    e.len = static_cast<std::uint32_t>(std::min<std::size_t>(reads[k].size, 1u << 30));
    e.user_data = k;
    sq_array_[index] = index;
  }
  // The release store makes the filled entries visible before the new tail.
  __atomic_store_n(sq_tail_, tail + static_cast<unsigned>(count), __ATOMIC_RELEASE);
  int entered = 0;
  do {
    entered = ring_enter(fd_, static_cast<unsigned>(count), static_cast<unsigned>(count),
                         IORING_ENTER_GETEVENTS);
  } while (entered < 0 && errno == EINTR && __atomic_load_n(sq_head_, __ATOMIC_ACQUIRE) == head);
  // What the kernel took; entries it left are withdrawn, so that no later
  // call hands it buffers that are reused by then. Their pieces read again.
  const unsigned taken = __atomic_load_n(sq_head_, __ATOMIC_ACQUIRE) - head;
  // With head 40, eight reads queued and five taken, the tail goes back from 48 to 45.
  if (taken < count) __atomic_store_n(sq_tail_, head + taken, __ATOMIC_RELEASE);
  std::size_t collected = reap(count, got);
  // Counts failed reads too, so it ends once every taken read has completed and the buffers are
  // free again.
  while (collected < taken) {
    wait_for_completions(static_cast<unsigned>(taken - collected));
    collected += reap(count, got);
  }
}

}  // namespace sm::lsda
