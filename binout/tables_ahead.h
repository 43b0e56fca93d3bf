// Asking the system for symbol tables before the walk along their chain
// reaches them, so that opening a file does not wait for the disk or the
// share once per table.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace sm::lsda {

class Diskfile;

// Tables on a share are asked for this many strides ahead; locally one.
inline constexpr int kShareTablesAhead = 8;

// The walk read a table at `here` of `length` bytes, `stride` bytes after the
// one before (0 when unknown): asks for the next ones along the stride.
void ask_next_tables(const Diskfile& file, std::uint64_t here, std::uint64_t stride,
                     std::uint64_t length);

// Before the walk of files on a share: every file's first table is asked for,
// then from its length and position the next ones along the guessed stride,
// so that the files' round trips overlap instead of following each other.
// Only hints: whatever is malformed is left for the walk to report; a read
// that fails (a file cut after it was opened) throws as the walk's would.
void ask_tables_ahead(const std::vector<std::unique_ptr<Diskfile>>& files);

}  // namespace sm::lsda
