// The bytes of an input file the user names (a label or parameter table, a
// workbook, a result file), read with a limit and a way to stop: a file far
// beyond what such a file can be is refused before it is read, and Ctrl-C
// or Cancel is answered while it is read, even from a FIFO that never ends.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace sm {

// Label and parameter tables and workbooks: far beyond a table of hundreds
// of runs, and a read of a few seconds at most.
inline constexpr std::uint64_t kMaxTableBytes = std::uint64_t{256} << 20;

// The file's bytes. A file-not-found error when it is not there; a value
// error naming it and `what` ("a label or parameter table") when it holds
// more than `max_bytes`, checked before reading where its size is known; an
// I/O error with the system's reason. Throws Cancelled(`cancelled`) within
// about 100 ms once *cancel turns true.
std::string read_input(const std::string& path, std::uint64_t max_bytes, const std::string& what,
                       const std::atomic<bool>* cancel = nullptr,
                       const std::string& cancelled = "Evaluation cancelled.");

}  // namespace sm
