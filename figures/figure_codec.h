// A figure as bytes, for handing it to the process that draws it: a compact
// little-endian form whose reader checks every count and length against the
// bytes it has.
#pragma once

#include <string>
#include <string_view>

#include "figures/figure.h"

namespace sm {

std::string encode_figure(const Figure& figure);

// The figure the bytes hold; a format error for anything else (cut, damaged
// or trailing bytes).
Figure decode_figure(std::string_view bytes);

// A figure with the file to draw it into: what the figure drawer reads.
struct FigureJob {
  Figure figure;
  std::string path;         // the file to draw into
  std::string shown_as;     // its name in messages
  int band_rows = 0;        // raster bands of this many rows; 0: of 64 MiB
  double logical_dpi = 96;  // of the screen the figure is laid out for
  int processes = 0;        // drawing a raster figure's bands; 0: one per core
};

std::string encode_figure_job(const Figure& figure, const std::string& path,
                              const std::string& shown_as, int band_rows, double logical_dpi,
                              int processes = 0);
FigureJob decode_figure_job(std::string_view bytes);

}  // namespace sm
