/*
 * Lists folders in name order and picks entries from them: run folders by their leading digits,
 * keyword files by a part of their name. The sub-folders are listed once, when a RunFolders is
 * built, and find then looks only in that map, so folders renamed afterwards are not noticed.
 * Finding nothing is an error in both cases.
 */
#include "runs/run_folders.h"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>

#include "base/errors.h"

namespace sm {

namespace {

namespace fs = std::filesystem;

// The names are sorted because a directory iterator gives no fixed order.
std::vector<std::string> entries(const std::string& folder, bool directories_only) {
  std::vector<std::string> names;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) {
    if (!fs::exists(folder))
      throw FileNotFoundError(fmt::format("No such file or directory: '{}'", folder));
    throw IOError(fmt::format("cannot list {}: {}", folder, ec.message()));
  }
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) throw IOError(fmt::format("cannot list {}: {}", folder, ec.message()));
    std::error_code type_ec;
    // An entry whose type cannot be read counts as no folder and is left out, without an
    // exception.
    if (!directories_only || it->is_directory(type_ec))
      names.push_back(it->path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

RunFolders::RunFolders(const std::string& parent) : parent_(parent) {
  // Name order: among folders of one number, the first by name is taken.
  for (const std::string& name : entries(parent, true)) {
    std::size_t end = 0;
    while (end < name.size() && name[end] >= '0' && name[end] <= '9') ++end;
    // emplace keeps an existing entry: of "3_a" and "3_b" the number 3 leads to "3_a". Names
    // without leading digits are skipped.
    if (end > 0) by_number_.emplace(name.substr(0, end), name);
  }
}

std::string RunFolders::find(std::int64_t run) const {
  // The leading digits must be the number's decimal text exactly: run 7 is
  // "7", "7_a" or "7a", never "70_b" or "07_a".
  const std::string number = std::to_string(run);
  // The keys are texts of digits only, so a negative run number is never found.
  const auto it = by_number_.find(number);
  if (it != by_number_.end()) return (fs::path(parent_) / it->second).string();
  throw FileNotFoundError(
      fmt::format("No run folder for run {} in {}: no sub-folder name begins with the number {} "
                  "followed by a non-digit.",
                  run, parent_, number));
}

std::vector<std::string> keyword_files(const std::string& folder, const std::string& common_name) {
  std::vector<std::string> out;
  for (const std::string& name : entries(folder, false)) {
    // A plain, case-sensitive search anywhere in the name; an empty common name matches every
    // entry.
    if (name.find(common_name) != std::string::npos)
      out.push_back((fs::path(folder) / name).string());
  }
  if (out.empty()) {
    throw FileNotFoundError(
        fmt::format("No keyword file whose name contains \"{}\" in {}.", common_name, folder));
  }
  return out;
}

}  // namespace sm
