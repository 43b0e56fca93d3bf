// The nodes a run needs from the model's keyword file: both ASIS nodes and the lap-belt set.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace sm {

struct KeyFileNodes {
  std::int64_t left_asis = 0;
  std::int64_t right_asis = 0;
  std::vector<std::int64_t> belt;  // in file order, duplicates kept
};

// Stops with Cancelled once *cancel turns true.
KeyFileNodes extract_nodes_ids_from_key_file(const std::string& file_path,
                                             const std::atomic<bool>* cancel = nullptr);

}  // namespace sm
