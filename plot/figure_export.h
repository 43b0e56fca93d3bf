// Writing a figure to an image file chosen by its extension.
#pragma once

#include <string>

namespace sm {

struct Figure;

// Draws the figure into `path` (created or overwritten as it is drawn) at W x H
// inches and its dots per inch (W*D x H*D pixels), in the format of its
// extension (engine/figure_formats.h). Messages name `shown_as` (the final
// name of a file drawn under a temporary one) when given: a value error for
// an unknown extension, an I/O error with the cause when writing fails.
// Uses the toolkit's widgets: on the GUI thread only. PNG, BMP and JPEG are
// drawn and written in bands of `band_rows` pixel rows (0: bands of 64 MiB),
// so that memory stays bounded whatever the figure's size.
void draw_figure_file(const Figure& figure, const std::string& path,
                      const std::string& shown_as = "", int band_rows = 0);

// The same, written atomically through an OutputTransaction: an unknown
// extension is refused before anything is written, and a failure leaves the
// old file as it was.
void save_fig(const Figure& figure, const std::string& path, const std::string& shown_as = "",
              int band_rows = 0);

}  // namespace sm
