/*
 * Searches a keyword file line by line for the two ASIS node IDs and the lap-belt nodes. Both
 * entry points, one for a file and one for text in memory, pass their lines in order to a
 * KeyFileScanner and then ask for its result(), which checks that everything was found. The
 * scanner keeps state between lines, such as whether it is inside the belt set, so the order of
 * lines matters.
 */
#include "formats/keyword_file.h"

#include <fmt/format.h>

#include <charconv>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string_view>

#include "base/errors.h"
#include "base/utf8.h"
#include "formats/marked_keyword.h"

namespace sm {

namespace {

// Free-format cards separate fields by commas as well as by blanks; an empty
// field between two commas is no field.
bool is_separator(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f' || c == ',';
}

// The pieces are views into `line` and last only as long as its text; " 12,, 34" gives "12" and
// "34".
std::vector<std::string_view> fields(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && is_separator(line[i])) ++i;
    const std::size_t start = i;
    while (i < line.size() && !is_separator(line[i])) ++i;
    if (i > start) out.push_back(line.substr(start, i - start));
  }
  return out;
}

// A decimal whole number with an optional sign, as a 64-bit ID.
std::int64_t node_id(std::string_view field, std::string_view marker, std::size_t line_number,
                     const std::string& path) {
  std::string_view digits = field;
  // from_chars accepts a minus sign but no plus sign.
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // Comparing `end` refuses trailing characters: "12a" parses as 12 but stops before the end.
  if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size()) {
    throw ValueError(fmt::format(
        "{} line {}: the {} node ID '{}' is not a whole number{}", path, line_number, marker,
        message_text(field), ec == std::errc::result_out_of_range ? " of at most 64 bits" : ""));
  }
  return value;
}

bool all_digits(std::string_view f) {
  if (f.empty()) return false;
  for (const char c : f) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

void KeyFileScanner::line(std::string_view line) {
  ++line_number_;
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  // Comment lines are counted for messages but dropped here, so a heading or marker inside one has
  // no effect.
  if (line.empty() || line.front() == '$') return;
  const auto parts = fields(line);
  if (parts.empty()) return;
  // The ID is the first field of the line with the heading; when several lines carry it, the last
  // one wins.
  if (line.find(kLeftAsisHeading) != std::string_view::npos)
    left_ = node_id(parts.front(), kLeftAsisHeading, line_number_, path_);
  if (line.find(kRightAsisHeading) != std::string_view::npos)
    right_ = node_id(parts.front(), kRightAsisHeading, line_number_, path_);
  bool marker = false;
  for (const auto m : kBeltSetMarkers) marker = marker || line.find(m) != std::string_view::npos;
  // The title line only switches collecting on; its own fields are not read as nodes.
  if (marker) {
    collecting_ = true;
    return;
  }
  // Any other keyword ends the set.
  if (line.front() == '*') {
    collecting_ = false;
    return;
  }
  // The set's ID card is skipped, or its first field would be collected as a node.
  if (!collecting_ || line.find(kBeltSetIdText) != std::string_view::npos) return;
  for (const auto f : parts) {
    // Fields such as "0.0" or a word are passed over without an error.
    if (!all_digits(f)) continue;
    std::int64_t id = 0;
    const auto [end, ec] = std::from_chars(f.data(), f.data() + f.size(), id);
    // With digits only, the sole possible failure is a value beyond 64 bits.
    if (ec != std::errc()) {
      throw ValueError(
          fmt::format("{} line {}: the lap-belt node ID {} is too large", path_, line_number_, f));
    }
    nodes_.belt.push_back(id);
  }
}

// Returns a copy and leaves the scanner as it was; an empty belt set is reported before a missing
// ASIS ID.
KeyFileNodes KeyFileScanner::result() const {
  if (nodes_.belt.empty()) throw ValueError("Can not find lab belt node ids in the key file.");
  if (!left_ || !right_) throw ValueError("Can not find one or both ASIS IDs in the key file.");
  KeyFileNodes nodes = nodes_;
  nodes.left_asis = *left_;
  nodes.right_asis = *right_;
  return nodes;
}

KeyFileNodes extract_nodes_ids_from_key_file(const std::string& file_path,
                                             const std::atomic<bool>* cancel) {
  std::ifstream in(file_path, std::ios::binary);
  if (!in) {
    if (!std::filesystem::exists(file_path)) {
      throw FileNotFoundError(fmt::format("No such file or directory: '{}'", file_path));
    }
    throw IOError(fmt::format("cannot read {}", file_path));
  }
  KeyFileScanner scanner(file_path);
  std::size_t line_number = 0;
  for (std::string line; std::getline(in, line);) {
    // A model's include of millions of lines takes a while: a cancel is heard.
    if (++line_number % 65536 == 0 && cancel != nullptr && cancel->load())
      throw Cancelled("Evaluation cancelled.");
    scanner.line(line);
  }
  // getline ends the loop both at the end of the file and on a read error; bad() tells the error
  // apart.
  if (in.bad()) throw IOError(fmt::format("cannot read {}", file_path));
  return scanner.result();
}

KeyFileNodes key_file_nodes_in_text(std::string_view text, const std::string& name) {
  KeyFileScanner scanner(name);
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    scanner.line(text.substr(0, end));
    // A final newline leaves no text behind and so no extra empty line, just as with getline.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
  return scanner.result();
}

}  // namespace sm
