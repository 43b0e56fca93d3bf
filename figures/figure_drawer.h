// Figures drawn in processes of their own. The toolkit lays a figure out on a
// widget, and widgets belong to a GUI thread only; a process of its own has
// its main thread for that, draws while the window's thread stays free and
// while other figures draw on other cores, and is stopped at once on cancel.
// The drawer is the program "submarining-draw" beside the running one.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "figures/figure.h"

namespace sm {

// A figure to draw into a file.
struct FigureFile {
  const Figure* figure = nullptr;
  std::string path;    // where to draw it
  std::string target;  // the name it will have, for messages
};

// Draws every figure at once, each in a process of its own, and returns when
// all are drawn. The first failure seen stops the other drawers and comes
// with its kind and message; when *cancel turns true, every drawer is
// stopped within 50 ms and Cancelled is thrown.
struct DrawingOptions {
  int band_rows = 0;        // raster bands of this many rows; 0: of 64 MiB
  double logical_dpi = 96;  // of the screen, read on the GUI thread; 96 without one
};
void draw_figures(const std::vector<FigureFile>& figures, const std::atomic<bool>* cancel,
                  const DrawingOptions& options = {});

// "submarining-draw" in the folder of the running program.
std::string figure_drawer_path();

}  // namespace sm
