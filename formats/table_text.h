// The text of a table file (CSV) as UTF-8, decoded once where it is read:
// UTF-8 with or without its byte-order mark; UTF-16 with its mark (or
// without, when its NUL bytes say so); otherwise Windows-1252, which
// spreadsheet programs on Windows save CSV in by default, with a warning.
#pragma once

#include <optional>
#include <string>

namespace sm {

struct TableText {
  std::string utf8;
  std::optional<std::string> warning;  // how it was read, when that was a guess
};

// A format error naming `path` when UTF-16 text is broken.
TableText decode_table_text(std::string bytes, const std::string& path);

}  // namespace sm
