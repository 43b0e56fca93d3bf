/*
 * Checks a figure's file name against one list of extensions and returns the match in lower case,
 * so "Plot.PNG" gives ".png"; a name without an extension is refused like an unknown one.
 */
#include "figures/figure_formats.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "base/errors.h"

namespace sm {

const std::vector<std::string>& supported_figure_extensions() {
  static const std::vector<std::string> extensions = {".png", ".jpg", ".jpeg",
                                                      ".bmp", ".pdf", ".svg"};
  return extensions;
}

std::string figure_extension(const std::string& path, const std::string& shown_as) {
  std::string ext = std::filesystem::path(path).extension().string();
  // std::tolower is undefined for negative values, which a plain char can hold for non-ASCII
  // bytes, hence the cast.
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const auto& known = supported_figure_extensions();
  if (std::find(known.begin(), known.end(), ext) == known.end()) {
    throw ValueError(
        fmt::format("Cannot save the figure as {}: the file name must end in one of {}.",
                    shown_as.empty() ? path : shown_as, fmt::join(known, ", ")));
  }
  return ext;
}

}  // namespace sm
