#include "formats/keyword_file.h"

#include <fmt/format.h>

#include <charconv>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string_view>

#include "base/errors.h"
#include "base/utf8.h"

namespace sm {

namespace {

constexpr std::string_view kSetMarkers[] = {"LapBelt_All_Nodes", "All LapBelt Nodes",
                                            "All_LapBeltNodes", "LapBelt_AllNodes"};

// Free-format cards separate fields by commas as well as by blanks; an empty
// field between two commas is no field.
bool is_separator(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f' || c == ',';
}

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
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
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

KeyFileNodes extract_nodes_ids_from_key_file(const std::string& file_path,
                                             const std::atomic<bool>* cancel) {
  std::ifstream in(file_path, std::ios::binary);
  if (!in) {
    if (!std::filesystem::exists(file_path)) {
      throw FileNotFoundError(fmt::format("No such file or directory: '{}'", file_path));
    }
    throw IOError(fmt::format("cannot read {}", file_path));
  }
  KeyFileNodes nodes;
  std::optional<std::int64_t> left;
  std::optional<std::int64_t> right;
  bool collecting = false;
  std::size_t line_number = 0;
  for (std::string line; std::getline(in, line);) {
    // A model's include of millions of lines takes a while: a cancel is heard.
    if (++line_number % 65536 == 0 && cancel != nullptr && cancel->load())
      throw Cancelled("Evaluation cancelled.");
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line.front() == '$') continue;
    const auto parts = fields(line);
    if (parts.empty()) continue;
    if (line.find("LEFT-ASIS") != std::string::npos)
      left = node_id(parts.front(), "LEFT-ASIS", line_number, file_path);
    if (line.find("RIGHT-ASIS") != std::string::npos)
      right = node_id(parts.front(), "RIGHT-ASIS", line_number, file_path);
    bool marker = false;
    for (const auto m : kSetMarkers) marker = marker || line.find(m) != std::string::npos;
    if (marker) {
      collecting = true;
      continue;
    }
    if (line.front() == '*') {
      collecting = false;
      continue;
    }
    if (!collecting || line.find("99999850") != std::string::npos) continue;
    for (const auto f : parts) {
      if (!all_digits(f)) continue;
      std::int64_t id = 0;
      const auto [end, ec] = std::from_chars(f.data(), f.data() + f.size(), id);
      if (ec != std::errc()) {
        throw ValueError(fmt::format("{} line {}: the lap-belt node ID {} is too large", file_path,
                                     line_number, f));
      }
      nodes.belt.push_back(id);
    }
  }
  if (in.bad()) throw IOError(fmt::format("cannot read {}", file_path));
  if (nodes.belt.empty()) throw ValueError("Can not find lab belt node ids in the key file.");
  if (!left || !right) throw ValueError("Can not find one or both ASIS IDs in the key file.");
  nodes.left_asis = *left;
  nodes.right_asis = *right;
  return nodes;
}

}  // namespace sm
