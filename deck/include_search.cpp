/*
 * Turns the name an include gives into a path on disk. Search folders gather in the order
 * add_folder is called, so a lookup sees just those added before it. Both public lookups run
 * through first, which tries the name in the folders candidates lists and stops at the first hit,
 * so the order of that list decides which of two files with the same name is read.
 */
#include "deck/include_search.h"

#include <algorithm>
#include <system_error>

namespace sm {

namespace fs = std::filesystem;

namespace {

// Devices and FIFOs are no keyword files: /dev/zero would be read for ever.
bool is_file(const fs::path& p) {
  // With the error code given, a path that cannot be examined counts as no file instead of
  // throwing.
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

// An empty folder stands for the working directory; messages show it as "." rather than as
// nothing.
fs::path folder_text(const fs::path& p) { return p.empty() ? fs::path(".") : p; }

}  // namespace

IncludeSearch::IncludeSearch(fs::path main_folder) : main_folder_(std::move(main_folder)) {}

void IncludeSearch::add_folder(const std::string& name, const fs::path& holder_folder,
                               bool relative_to_holder) {
  const fs::path folder(name);
  if (folder.is_absolute()) {
    search_.push_back(folder.lexically_normal());
  } else {
    // With the main folder /m and the holder /m/sub, "../lib" becomes /lib, or /m/lib when
    // relative to the holder.
    search_.push_back(
        ((relative_to_holder ? holder_folder : main_folder_) / folder).lexically_normal());
  }
}

std::vector<fs::path> IncludeSearch::candidates(const fs::path& including_folder) const {
  std::vector<fs::path> out{including_folder, main_folder_};
  for (const fs::path& f : search_) out.push_back(f);
  // Each folder once, in the order first named.
  std::vector<fs::path> unique;
  for (const fs::path& f : out) {
    // Normalised before comparing, so that a/./b and a/b count as one folder.
    const fs::path normal = f.lexically_normal();
    if (std::find(unique.begin(), unique.end(), normal) == unique.end()) unique.push_back(normal);
  }
  return unique;
}

std::optional<fs::path> IncludeSearch::find(const std::string& name,
                                            const fs::path& including_folder) const {
  return first(name, including_folder, true);
}

std::optional<fs::path> IncludeSearch::find_anything(const std::string& name,
                                                     const fs::path& including_folder) const {
  return first(name, including_folder, false);
}

std::optional<fs::path> IncludeSearch::first(const std::string& name,
                                             const fs::path& including_folder,
                                             bool regular_only) const {
  const auto wanted = [regular_only](const fs::path& p) {
    std::error_code ec;
    return regular_only ? is_file(p) : fs::exists(p, ec);
  };
  std::vector<std::string> spellings{name};
  if (name.find('\\') != std::string::npos) {
    std::string slashes = name;
    std::replace(slashes.begin(), slashes.end(), '\\', '/');
    spellings.push_back(slashes);
  }
  // The name as written is tried in all folders before the spelling with slashes gets its turn:
  // "sub\a.k" first, then "sub/a.k".
  for (const std::string& spelling : spellings) {
    const fs::path file(spelling);
    // An absolute name is checked as it stands, without the search folders.
    if (file.is_absolute()) {
      if (wanted(file)) return file.lexically_normal();
      continue;
    }
    for (const fs::path& folder : candidates(including_folder)) {
      const fs::path p = (folder / file).lexically_normal();
      if (wanted(p)) return p;
    }
  }
  return std::nullopt;
}

std::vector<std::string> IncludeSearch::folders(const fs::path& including_folder) const {
  std::vector<std::string> out;
  for (const fs::path& f : candidates(including_folder)) out.push_back(folder_text(f).string());
  return out;
}

}  // namespace sm
