// Figures drawn in processes of their own. The toolkit lays a figure out on a
// widget, and widgets belong to a GUI thread only; a process of its own has
// its main thread for that, draws while the window's thread stays free and
// while other figures draw on other cores, and is stopped at once on cancel.
// The drawer is the program "submarining-draw" beside the running one (a
// build tree) or in ../libexec/submarining/ from it (installed).
#pragma once

#include <atomic>
#include <functional>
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
  int processes = 0;        // drawing one raster figure's bands; 0: one per core
  // The share of the drawing done, 0 to 1, over all figures; called on the
  // waiting thread as drawers report (raster bands; a vector file at its end).
  std::function<void(double done)> progress = {};
};
void draw_figures(const std::vector<FigureFile>& figures, const std::atomic<bool>* cancel,
                  const DrawingOptions& options = {});

// The drawer for the running program; an I/O error when the program's own
// path is unknown or no drawer is where it belongs. Never looked up in the
// current folder or on the PATH, where a planted program could wait.
std::string figure_drawer_path();
// The same for a program at `self` (an absolute path).
std::string figure_drawer_path_for(const std::string& self);

}  // namespace sm
