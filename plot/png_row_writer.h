// PNG files written band by band.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "plot/row_writer.h"

class QString;

namespace sm {

// PNG tuned for figures: large flat areas compress well with the cheapest
// filter and a fast deflate level, several times faster than the toolkit's
// general-purpose writer. 8-bit RGB with the dots per inch.
std::unique_ptr<RowWriter> png_row_writer(const QString& path, int width, int height,
                                          int dots_per_inch);

// Whether the writer takes encoded rows for an image of this size: not for
// one so small that the library would shrink its compression window.
bool png_takes_encoded_rows(int width, int height);

}  // namespace sm
