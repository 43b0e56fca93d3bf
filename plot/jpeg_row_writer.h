// JPEG files written band by band.
#pragma once

#include <memory>

#include "plot/row_writer.h"

class QString;

namespace sm {

// JPEG (YCbCr 4:2:0) at `quality` (1 to 100) with the dots per inch, through
// libjpeg-turbo.
std::unique_ptr<RowWriter> jpeg_row_writer(const QString& path, int width, int height,
                                           int dots_per_inch, int quality);

}  // namespace sm
