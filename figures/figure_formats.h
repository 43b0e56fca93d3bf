// The file formats figures are written in, chosen by the file name's extension.
#pragma once

#include <string>
#include <vector>

namespace sm {

// ".png" (default form), ".jpg", ".jpeg", ".bmp", ".pdf", ".svg".
const std::vector<std::string>& supported_figure_extensions();

// The extension of a figure file in lower case, or a value error naming
// `shown_as` (the path when empty) when it is none of the supported ones.
std::string figure_extension(const std::string& path, const std::string& shown_as = "");

}  // namespace sm
