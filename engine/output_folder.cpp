/*
 * Lists the missing folders by walking up to the nearest existing parent, then creates them in one
 * call.
 */
#include "engine/output_folder.h"

#include <fmt/format.h>

#include "binout/errors.h"

namespace sm {

namespace fs = std::filesystem;

std::vector<fs::path> make_output_folder(const fs::path& folder) {
  if (fs::exists(folder) && !fs::is_directory(folder)) {
    throw FileExistsError(fmt::format("[Errno 17] File exists: '{}'", folder.string()));
  }
  std::vector<fs::path> created;
  // Inserting at the front puts parents first: with only a present, a/b/c yields a/b, then a/b/c.
  for (fs::path p = folder; !p.empty() && !fs::exists(p); p = p.parent_path()) {
    created.insert(created.begin(), p);
    // A root is its own parent, so the walk must stop there.
    if (p == p.parent_path()) break;
  }
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) {
    throw IOError(
        fmt::format("cannot create the output folder {}: {}", folder.string(), ec.message()));
  }
  return created;
}

}  // namespace sm
