// Writing a figure to an image file chosen by its extension.
#pragma once

#include <string>
#include <vector>

namespace sm {

struct Figure;

// ".png" (default form), ".jpg"/".jpeg", ".bmp", ".pdf", ".svg", in any case.
const std::vector<std::string>& supported_figure_extensions();

// Writes the figure at W x H inches and its dots per inch (W*D x H*D pixels).
// An unknown or missing extension is a value error raised before anything is
// written; a failed write leaves no file behind. Needs a QApplication.
// Messages name `shown_as` (the final name of a file drawn under a temporary
// one) when given. Safe on a worker thread: it draws into images and writers only.
// PNG and BMP are drawn and written in bands of `band_rows` pixel rows (0:
// bands of 64 MiB), so that memory stays bounded whatever the figure's size.
void save_fig(const Figure& figure, const std::string& path, const std::string& shown_as = "",
              int band_rows = 0);

}  // namespace sm
