// Bytes to a file descriptor or a file, every failure an IOError with the
// system's reason.
#pragma once

#include <string>
#include <string_view>

#include "base/input_files.h"

namespace sm {

// Writes all of `bytes`, retrying short writes; IOError with the system's text.
void write_all(int fd, std::string_view bytes);

// Creates or truncates `path` and writes `bytes`: "cannot write NAME: REASON",
// NAME being `shown_as` when given (the target of a temporary), else `path`.
// Not atomic by itself: callers write temporaries of an OutputTransaction.
void write_file(const std::string& path, std::string_view bytes, const std::string& shown_as = "");

// Writes `bytes` to `path` through an OutputTransaction of its own: the old
// file stays whole until the new one is complete and flushed. `what` names
// it in messages ("the result table"); a path that is one of `inputs` is refused.
void write_file_atomically(const std::string& path, std::string_view bytes, const std::string& what,
                           const InputFiles* inputs = nullptr);

}  // namespace sm
