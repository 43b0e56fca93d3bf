/*
 * Adds or removes number prefixes on the sub-folders of a parent. Both functions list all folders
 * before renaming the first, then pass each one to a shared helper that refuses a taken name and
 * reports the rename to the callback.
 */
#include "runs/folder_renaming.h"

#include <algorithm>
#include <string>
#include <system_error>
#include <vector>

namespace sm {

namespace fs = std::filesystem;

namespace {

void rename_to_free(const fs::path& from, const fs::path& to, const RenamedFolder& renamed) {
  // Checked beforehand because a POSIX rename can silently replace an empty folder.
  if (fs::exists(to))
    throw fs::filesystem_error("the target exists", from, to,
                               std::make_error_code(std::errc::file_exists));
  fs::rename(from, to);
  // The callback may be empty; it runs only after the rename has succeeded.
  if (renamed) renamed(from, to);
}

}  // namespace

void number_run_folders(const fs::path& parent, const RenamedFolder& renamed) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(parent)) {
    if (e.is_directory()) names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());  // plain character-code order
  int number = 1;
  // "b" and "a" become "1_a" and "2_b". An existing prefix is kept behind the new one: "1_a"
  // becomes "1_1_a".
  for (const std::string& name : names)
    rename_to_free(parent / name, parent / (std::to_string(number++) + "_" + name), renamed);
}

void unnumber_run_folders(const fs::path& parent, const RenamedFolder& renamed) {
  std::vector<fs::path> folders;
  for (const auto& e : fs::directory_iterator(parent)) {
    if (e.is_directory()) folders.push_back(e.path());
  }
  for (const fs::path& from : folders) {
    const std::string name = from.filename().string();
    const auto underscore = name.find('_');
    if (underscore == std::string::npos || underscore == 0) continue;  // "123" alone keeps its name
    const std::string prefix = name.substr(0, underscore);
    if (!std::all_of(prefix.begin(), prefix.end(), [](char c) { return c >= '0' && c <= '9'; }))
      continue;
    // Only the first prefix goes: "1_2_a" becomes "2_a".
    const std::string rest = name.substr(underscore + 1);
    if (rest.empty()) continue;
    rename_to_free(from, parent / rest, renamed);
  }
}

}  // namespace sm
