/*
 * Lists a folder and picks entries from it by name. The RunFolders constructor reads the parent
 * once and keeps the ordered names; find searches that stored list, so folders added later are not
 * seen until a new object is built. keyword_files reads its folder afresh on each call. Both
 * lookups throw FileNotFoundError rather than return nothing.
 */
#include "engine/run_folders.h"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>

#include "binout/errors.h"

namespace sm {

namespace {

namespace fs = std::filesystem;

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
    // With type_ec an entry whose type cannot be read does not throw; it counts as no directory
    // and is left out.
    if (!directories_only || it->is_directory(type_ec))
      names.push_back(it->path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The leading digits as a number (text compare keeps huge ones exact), or none.
struct LeadingNumber {
  bool numbered;
  std::string digits;  // without leading zeros
};

LeadingNumber leading_number(const std::string& name) {
  std::size_t end = 0;
  while (end < name.size() && name[end] >= '0' && name[end] <= '9') ++end;
  if (end == 0) return {false, ""};
  std::string digits = name.substr(0, end);
  // The size() - 1 bound keeps one digit when all are zeros: "007" gives "7", "000" gives "0".
  digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size() - 1));
  return {true, digits};
}

}  // namespace

RunFolders::RunFolders(const std::string& parent)
    : parent_(parent), ordered_(entries(parent, true)) {
  // Stable, so names that compare equal, such as "07_b" and "7_a", keep the name order entries()
  // gave them.
  std::stable_sort(ordered_.begin(), ordered_.end(),
                   [](const std::string& a, const std::string& b) {
                     const LeadingNumber na = leading_number(a);
                     const LeadingNumber nb = leading_number(b);
                     if (na.numbered != nb.numbered) return na.numbered;
                     if (!na.numbered) return false;
                     // Without leading zeros the shorter text is the smaller number: 9 goes before
                     // 10, which a plain text compare would reverse.
                     if (na.digits.size() != nb.digits.size())
                       return na.digits.size() < nb.digits.size();
                     return na.digits < nb.digits;
                   });
}

std::string RunFolders::find(std::int64_t run) const {
  const std::string prefix = std::to_string(run);
  for (const std::string& name : ordered_) {
    // A longer number can match too, so the order matters: run 1 takes "1_a" ahead of "12_b".
    if (name.rfind(prefix, 0) == 0) return (fs::path(parent_) / name).string();
  }
  throw FileNotFoundError(fmt::format(
      "No run folder for run {} in {}: no sub-folder name begins with {}.", run, parent_, prefix));
}

std::vector<std::string> keyword_files(const std::string& folder, const std::string& common_name) {
  std::vector<std::string> out;
  for (const std::string& name : entries(folder, false)) {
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
