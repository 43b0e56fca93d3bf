/*
 * Keeps one table of figure formats and answers every question from it: which row describes a
 * format, which format a file name's ending chooses, and which filter a file chooser shows. A row
 * added to the table reaches the lookup, the error text and the filter together.
 */
#include "figures/figure_formats.h"

#include <fmt/format.h>

#include <cctype>
#include <filesystem>

#include "base/errors.h"

namespace sm {

const std::vector<FigureFormatInfo>& figure_formats() {
  static const std::vector<FigureFormatInfo> formats = {
      {FigureFormat::Png, "PNG", {".png"}, true},
      {FigureFormat::Jpeg, "JPEG", {".jpg", ".jpeg"}, true},
      {FigureFormat::Bmp, "BMP", {".bmp"}, true},
      {FigureFormat::Pdf, "PDF", {".pdf"}, false},
      {FigureFormat::Svg, "SVG", {".svg"}, false},
  };
  return formats;
}

const FigureFormatInfo& figure_format_info(FigureFormat format) {
  for (const FigureFormatInfo& f : figure_formats())
    if (f.format == format) return f;
  return figure_formats().front();  // every format has its row
}

FigureFormat figure_format(const std::string& path, const std::string& shown_as) {
  std::string ext = std::filesystem::path(path).extension().string();
  // tolower takes only values of unsigned char (or EOF), so a char that may be negative is cast
  // first. "Plot.PNG" gives ".png" and matches the lower-case table.
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string known;
  for (const FigureFormatInfo& f : figure_formats()) {
    for (const std::string& e : f.extensions) {
      if (e == ext) return f.format;
      // Gathers the extensions passed over, so the list is complete exactly when nothing matched
      // and the error needs it.
      known += (known.empty() ? "" : ", ") + e;
    }
  }
  throw ValueError(fmt::format("Cannot save the figure as {}: the file name must end in one of {}.",
                               shown_as.empty() ? path : shown_as, known));
}

std::string figure_file_filter() {
  std::string filter;
  for (const FigureFormatInfo& f : figure_formats()) {
    std::string patterns;
    for (const std::string& e : f.extensions) patterns += (patterns.empty() ? "*" : " *") + e;
    filter += fmt::format("{}{} ({})", filter.empty() ? "" : ";;", f.name, patterns);
  }
  return filter;
}

}  // namespace sm
