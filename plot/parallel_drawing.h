// A large raster figure drawn on every core: processes forked from the
// drawer each draw every k-th band of rows, and the drawer writes the bands
// in order into the one file. The file holds the bytes one process would
// write; the bands travel through memory shared with the drawing processes.
#pragma once

#include <functional>

namespace sm {

struct FigureJob;

// The processes to draw `job` with: 1 for a vector file or a figure of one
// band, else job.processes (0: one per core this program may use), at most
// one per band and never more than 8. A value error for an unknown format.
int drawing_processes(const FigureJob& job);

// Draws the job's raster figure with `processes` processes forked from this
// one, while this one writes the file; `progress` hears the rows written of
// all after each band. Failures as draw_figure_file's, a drawing process's
// with its own kind. Only for a process that has one thread and no
// application object yet: a fork copies the calling thread alone, and each
// drawing process sets up the toolkit for itself.
void draw_in_processes(const FigureJob& job, int processes,
                       const std::function<void(int done, int total)>& progress = {});

}  // namespace sm
