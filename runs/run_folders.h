// Finding run folders by leading number and their keyword files.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace sm {

// The numbered sub-folders of a parent folder, listed once per batch.
class RunFolders {
 public:
  explicit RunFolders(const std::string& parent);
  // The first folder by name whose leading digits are exactly the run
  // number's decimal text.
  std::string find(std::int64_t run) const;

 private:
  std::string parent_;
  std::map<std::string, std::string> by_number_;  // leading digits -> first name
};

// Every entry of the folder whose name contains the common part, in name order.
std::vector<std::string> keyword_files(const std::string& folder, const std::string& common_name);

}  // namespace sm
