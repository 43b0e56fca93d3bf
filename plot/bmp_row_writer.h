// BMP files written band by band.
#pragma once

#include <memory>

#include "plot/row_writer.h"

class QString;

namespace sm {

// Uncompressed 24-bit BMP with the dots per inch; rows are placed from the
// bottom up, as the format stores them.
std::unique_ptr<RowWriter> bmp_row_writer(const QString& path, int width, int height,
                                          int dots_per_inch);

}  // namespace sm
