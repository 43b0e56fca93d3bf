#include "binout/system_reads.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>

namespace sm::lsda {

namespace {

class TheSystem final : public SystemReads {
 public:
  ssize_t read(int fd, void* out, std::size_t count_bytes, std::uint64_t pos) override {
    return ::pread(fd, out, count_bytes, static_cast<off_t>(pos));
  }
  ssize_t read_cached(int fd, void* out, std::size_t count_bytes, std::uint64_t pos) override {
    return read_without_waiting(fd, out, count_bytes, pos);
  }
  void read_ahead(int fd, std::uint64_t pos, std::uint64_t count_bytes) override {
    (void)::readahead(fd, static_cast<off64_t>(pos), count_bytes);
  }
  Storage storage(int fd) override { return storage_of(fd); }
  bool batches() const override { return true; }
};

TheSystem the_system;
std::atomic<SystemReads*> current{&the_system};

}  // namespace

SystemReads& system_reads() { return *current.load(std::memory_order_acquire); }

SystemReadsStandIn::SystemReadsStandIn(SystemReads& reads) {
  current.store(&reads, std::memory_order_release);
}

SystemReadsStandIn::~SystemReadsStandIn() { current.store(&the_system, std::memory_order_release); }

}  // namespace sm::lsda
