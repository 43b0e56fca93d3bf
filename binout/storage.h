// Where a file's bytes come from: a local disk, or a share (a network or
// FUSE file system) where every read request costs a round trip; and the
// read-ahead window the system reads a request in. The read planner decides
// by it what to ask for.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace sm::lsda {

struct Storage {
  bool share = false;
  // Bytes the system reads for one request asked of the file: the read-ahead
  // window of its device (between 128 KiB and 16 MiB), doubled on a share
  // once the file is declared sequential (see storage_of).
  std::uint64_t request_size = 128 * 1024;
};

// The storage of an open file. On a share the file is declared sequential
// then random: its window doubles, as `cat` has it, and the kernel adds no
// guesses of its own to the requests the planner makes. The file system's
// type tells a share; SUBMARINING_READS=share or =local overrides it, for
// shares that are not recognised.
Storage storage_of(int fd);

// Whether the system holds the file's first, middle and last pages in memory
// (a file read before): a cheap sign that reading it will not wait for the
// disk. False when the file cannot be opened or the system cannot tell.
bool looks_in_memory(const std::string& path);

// A positional read that takes only what the system holds in memory; -1 with
// errno EAGAIN when the bytes at pos would have to come from the disk.
ssize_t read_without_waiting(int fd, void* out, std::size_t count_bytes, std::uint64_t pos);

}  // namespace sm::lsda
