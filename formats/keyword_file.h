// The nodes a run needs from the model's keyword file: both ASIS nodes and the lap-belt set.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sm {

struct KeyFileNodes {
  std::int64_t left_asis = 0;
  std::int64_t right_asis = 0;
  std::vector<std::int64_t> belt;  // in file order, duplicates kept
};

// The reader's rules, line by line, for a file or a text in memory.
class KeyFileScanner {
 public:
  explicit KeyFileScanner(std::string path) : path_(std::move(path)) {}
  // One line without its "\n" (a "\r" before it is dropped).
  void line(std::string_view line);
  // What the lines held; a value error when the set or an ASIS ID is missing.
  KeyFileNodes result() const;

 private:
  std::string path_;  // for messages
  KeyFileNodes nodes_;
  std::optional<std::int64_t> left_, right_;
  bool collecting_ = false;
  std::size_t line_number_ = 0;
};

// Stops with Cancelled once *cancel turns true.
KeyFileNodes extract_nodes_ids_from_key_file(const std::string& file_path,
                                             const std::atomic<bool>* cancel = nullptr);

// The same of a keyword file's text (`name` for messages).
KeyFileNodes key_file_nodes_in_text(std::string_view text, const std::string& name);

}  // namespace sm
