/*
 * Reads the node IDs from the keyword files of a run folder that match a common name, and warns
 * when the choice between them was ambiguous.
 */
#include "runs/run_keyword_nodes.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <filesystem>

#include "runs/run_folders.h"

namespace sm {

KeyFileNodes run_keyword_nodes(std::int64_t run, const std::string& folder,
                               const std::string& common_name, std::vector<std::string>& warnings,
                               std::vector<std::string>* read) {
  KeyFileNodes nodes;
  const std::vector<std::string> keys = keyword_files(folder, common_name);
  if (read != nullptr) read->insert(read->end(), keys.begin(), keys.end());
  // Every match is parsed, and each result replaces the one before, so the last name wins; an
  // earlier file that fails to parse still stops the run. Without a match the nodes stay
  // default-constructed and no warning is added.
  for (const std::string& key : keys) nodes = extract_nodes_ids_from_key_file(key);
  if (keys.size() > 1) {
    std::vector<std::string> names;
    names.reserve(keys.size());
    for (const std::string& key : keys)
      names.push_back(std::filesystem::path(key).filename().string());
    warnings.push_back(
        fmt::format("run {}: {} keyword files contain \"{}\" ({}); the node IDs come from {}", run,
                    keys.size(), common_name, fmt::join(names, ", "), names.back()));
  }
  return nodes;
}

}  // namespace sm
