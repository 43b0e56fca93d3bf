// Finding run folders by leading number and their keyword files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sm {

// The sub-folders of a parent folder, ordered by leading number (unnumbered
// last, equal numbers by name); listed once per batch.
class RunFolders {
 public:
  explicit RunFolders(const std::string& parent);
  // The first folder whose name begins with the run number's decimal text.
  std::string find(std::int64_t run) const;

 private:
  std::string parent_;
  std::vector<std::string> ordered_;
};

// Every entry of the folder whose name contains the common part, in name order.
std::vector<std::string> keyword_files(const std::string& folder, const std::string& common_name);

}  // namespace sm
