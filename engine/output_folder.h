// The folder outputs are written into: created when missing, refused when a
// file stands under its name.
#pragma once

#include <filesystem>
#include <vector>

namespace sm {

// Creates the folder with its parents; a file of that name is a file-exists
// error. Returns the folders it created, outermost first, so that a caller
// that ends up writing nothing can remove them again.
std::vector<std::filesystem::path> make_output_folder(const std::filesystem::path& folder);

}  // namespace sm
