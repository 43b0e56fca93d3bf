// The node IDs of a run from the keyword files in its folder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats/keyword_file.h"

namespace sm {

// The nodes of the keyword file in `folder` whose name contains
// `common_name`. When several match, the last in name order counts and a
// warning naming them all is added to `warnings`. The files read are added
// to `read` when it is given.
KeyFileNodes run_keyword_nodes(std::int64_t run, const std::string& folder,
                               const std::string& common_name, std::vector<std::string>& warnings,
                               std::vector<std::string>* read = nullptr);

}  // namespace sm
