// What the readers of binout files ask of the system, in one place: reads of
// bytes, reads that take only what the system holds in memory, requests to
// read ahead, and what storage a file lives on. Tests put a stand-in in its
// place to see what the read planner asks for, and how often, on any storage.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

#include "binout/storage.h"

namespace sm::lsda {

class SystemReads {
 public:
  virtual ~SystemReads() = default;
  // A positional read, as pread(2).
  virtual ssize_t read(int fd, void* out, std::size_t count_bytes, std::uint64_t pos) = 0;
  // What of the bytes the system holds in memory; -1 with errno EAGAIN when
  // it would have to wait for the disk (read_without_waiting).
  virtual ssize_t read_cached(int fd, void* out, std::size_t count_bytes, std::uint64_t pos) = 0;
  // Asks the system to start reading and returns at once, as readahead(2).
  virtual void read_ahead(int fd, std::uint64_t pos, std::uint64_t count_bytes) = 0;
  virtual Storage storage(int fd) = 0;
  // Whether reads may go to the system in batches (one call for many): a
  // stand-in that sees every read says no.
  virtual bool batches() const = 0;
};

// The system's own calls, unless a stand-in is in place.
SystemReads& system_reads();

// Puts `reads` in the system's place while it lives (one at a time, set
// before the files are opened).
class SystemReadsStandIn {
 public:
  explicit SystemReadsStandIn(SystemReads& reads);
  ~SystemReadsStandIn();
  SystemReadsStandIn(const SystemReadsStandIn&) = delete;
  SystemReadsStandIn& operator=(const SystemReadsStandIn&) = delete;
};

}  // namespace sm::lsda
