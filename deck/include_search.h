// Where the file an *INCLUDE names is found: beside the file that includes
// it, beside the main file (where the solver runs), then in the folders
// *INCLUDE_PATH and *INCLUDE_PATH_RELATIVE named so far, in their order.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace sm {

class IncludeSearch {
 public:
  explicit IncludeSearch(std::filesystem::path main_folder);

  // A folder of *INCLUDE_PATH (relative to the main file's folder) or of
  // *INCLUDE_PATH_RELATIVE (relative to `holder_folder`, the folder of the
  // file that names it).
  void add_folder(const std::string& name, const std::filesystem::path& holder_folder,
                  bool relative_to_holder);

  // The first regular file of that name, or none. A name written with
  // Windows' backslashes is also looked for with slashes.
  std::optional<std::filesystem::path> find(const std::string& name,
                                            const std::filesystem::path& including_folder) const;

  // The first path of that name that exists as anything (a folder, a
  // device), to say why it is not read.
  std::optional<std::filesystem::path> find_anything(
      const std::string& name, const std::filesystem::path& including_folder) const;

  // The folders looked in for a name included from `including_folder`, for messages.
  std::vector<std::string> folders(const std::filesystem::path& including_folder) const;

 private:
  std::optional<std::filesystem::path> first(const std::string& name,
                                             const std::filesystem::path& including_folder,
                                             bool regular_only) const;
  std::vector<std::filesystem::path> candidates(
      const std::filesystem::path& including_folder) const;
  std::filesystem::path main_folder_;
  std::vector<std::filesystem::path> search_;
};

}  // namespace sm
