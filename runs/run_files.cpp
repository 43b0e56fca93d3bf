/*
 * Finds the binout files of a run folder and checks their numbering. binout_pattern picks the
 * first name containing "binout" and derives from it a pattern for the whole set; binout_files
 * expands that pattern. binout_numbering_gap works on names alone and can be given the resulting
 * list.
 */
#include "runs/run_files.h"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>

#include "base/errors.h"
#include "binout/file_pattern.h"

namespace sm {

namespace {

namespace fs = std::filesystem;

// A folder or file name as a pattern that matches only itself.
std::string escape_pattern(const std::string& text) {
  // Each special character becomes a bracket set of its own: "a[1]" turns into "a[[]1]". A closing
  // bracket without an open set is literal, so it needs no escape.
  std::string out;
  for (const char c : text) {
    if (c == '*' || c == '?' || c == '[') {
      out += '[';
      out += c;
      out += ']';
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

std::string binout_pattern(const std::string& folder_path) {
  std::vector<std::string> names;
  std::error_code ec;
  // The error_code forms keep a failed listing from throwing here; the loop ends and the code
  // after it chooses between a missing folder and an unreadable one.
  for (fs::directory_iterator it(folder_path, ec), end; !ec && it != end; it.increment(ec)) {
    names.push_back(it->path().filename().string());
  }
  if (ec) {
    if (!fs::exists(folder_path)) {
      throw FileNotFoundError(fmt::format("No such file or directory: '{}'", folder_path));
    }
    throw IOError(fmt::format("cannot list {}: {}", folder_path, ec.message()));
  }
  // Name order, so that the result does not depend on the file system.
  std::sort(names.begin(), names.end());
  const auto first = std::find_if(names.begin(), names.end(), [](const std::string& n) {
    return n.find("binout") != std::string::npos;
  });
  if (first == names.end())
    throw FileNotFoundError(fmt::format("No binout file found in {}.", folder_path));
  // Appending an empty path adds the trailing separator, so the file part can be joined as plain
  // text.
  const std::string folder = escape_pattern((fs::path(folder_path) / "").string());
  // The solver's default names (binout, binout0000, binout%001) carry no job name.
  if (first->rfind("binout", 0) == 0) return folder + "binout*";
  // The last dot ends the job name: "job.v2.binout0001" gives the base "job.v2" and the pattern
  // "job.v2.binout*".
  const auto dot = first->rfind('.');
  const std::string base = dot == std::string::npos ? *first : first->substr(0, dot);
  return folder + escape_pattern(base) + ".binout*";
}

std::vector<std::string> binout_files(const std::string& folder_path) {
  const std::string pattern = binout_pattern(folder_path);
  std::vector<std::string> files = match_files(pattern);
  // Only the unprefixed pattern has exactly this file part; the prefixed one has a base and a dot
  // before it.
  if (fs::path(pattern).filename() == "binout*") {
    std::erase_if(files, [](const std::string& f) {
      std::error_code ec;
      // With the error_code, an entry whose type cannot be determined is dropped instead of
      // throwing.
      return !fs::is_regular_file(f, ec);
    });
  }
  return files;
}

std::string binout_numbering_gap(const std::vector<std::string>& files) {
  struct Numbered {
    std::uint64_t number;
    std::string name;
  };
  std::vector<Numbered> numbered;
  for (const std::string& file : files) {
    const std::string name = fs::path(file).filename().string();
    const auto at = name.rfind("binout");
    if (at == std::string::npos) continue;
    const std::string suffix = name.substr(at + 6);
    // At most nine digits keep the number far inside the range of stoull, which throws on
    // overflow.
    if (suffix.empty() || suffix.size() > 9 ||
        suffix.find_first_not_of("0123456789") != std::string::npos)
      continue;  // the base file and "%" continuations carry no number
    numbered.push_back({std::stoull(suffix), name});
  }
  // Sorted by value, since text order would put binout10 before binout9.
  std::sort(numbered.begin(), numbered.end(),
            [](const Numbered& a, const Numbered& b) { return a.number < b.number; });
  for (std::size_t i = 1; i < numbered.size(); ++i) {
    const Numbered& a = numbered[i - 1];
    const Numbered& b = numbered[i];
    // Equal numbers are no gap, and neither is a set that starts above zero; only a jump between
    // two neighbours counts.
    if (b.number > a.number + 1) {
      // The missing name takes its digit width from the file after the gap: binout0001 followed by
      // binout0004 gives binout0002.
      const std::string digits = b.name.substr(b.name.rfind("binout") + 6);
      const std::string missing = b.name.substr(0, b.name.size() - digits.size()) +
                                  fmt::format("{:0{}}", a.number + 1, digits.size());
      return fmt::format("the binout files jump from {} to {}; {} is missing", a.name, b.name,
                         missing);
    }
  }
  return "";
}

}  // namespace sm
