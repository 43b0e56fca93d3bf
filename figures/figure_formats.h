// The file formats figures are written in, each defined once: its name, the
// file-name extensions that choose it, and whether it is drawn in pixels.
#pragma once

#include <string>
#include <vector>

namespace sm {

enum class FigureFormat { Png, Jpeg, Bmp, Pdf, Svg };

struct FigureFormatInfo {
  FigureFormat format;
  const char* name;                     // "PNG": in file choosers
  std::vector<std::string> extensions;  // ".png", lower case, the first the usual one
  bool raster;                          // drawn in pixels (in bands), not as vectors
};

// Every format, PNG (the default) first.
const std::vector<FigureFormatInfo>& figure_formats();
const FigureFormatInfo& figure_format_info(FigureFormat format);

// The format a figure file's extension (of any case) chooses, or a value
// error naming `shown_as` (the path when empty) when it chooses none.
FigureFormat figure_format(const std::string& path, const std::string& shown_as = "");

// "PNG (*.png);;JPEG (*.jpg *.jpeg);;...": the formats for a file chooser.
std::string figure_file_filter();

}  // namespace sm
