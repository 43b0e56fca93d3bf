// Writing a figure to an image file chosen by its extension.
#pragma once

#include <functional>
#include <string>

namespace sm {

struct Figure;

struct FigureFileOptions {
  std::string shown_as;     // the file's final name, for messages; the path when empty
  int band_rows = 0;        // raster bands of this many pixel rows; 0: bands of 64 MiB
  double logical_dpi = 96;  // the screen's, read on the GUI thread
  // Rows drawn and written of all, after each band of a raster file.
  std::function<void(int done, int total)> progress = {};
};

// Draws the figure into `path` (created or overwritten as it is drawn) at W x H
// inches and its dots per inch (W*D x H*D pixels), in the format of its
// extension (figures/figure_formats.h): a value error for an unknown one, an
// I/O error with the cause when writing fails. PNG, BMP and JPEG are drawn
// and written in bands of rows, so that memory stays bounded whatever the
// figure's size. Lays the figure out on a widget: the GUI thread only (the
// window and the command line have it drawn by submarining-draw instead).
void draw_figure_file(const Figure& figure, const std::string& path,
                      const FigureFileOptions& options = {});

// The same, written atomically through an OutputTransaction: an unknown
// extension is refused before anything is written, and a failure leaves the
// old file as it was.
void save_fig(const Figure& figure, const std::string& path, const FigureFileOptions& options = {});

}  // namespace sm
