// Raster files written a band of rows at a time, so that a figure far larger
// than memory allows (a superplot of hundreds of cells) is never held whole.
// Failures throw IOError with their cause: the system's error text or the
// format's limit.
#pragma once

#include <cstddef>
#include <memory>

#include "base/errors.h"

class QImage;
class QString;

namespace sm {

class RowWriter {
 public:
  virtual ~RowWriter() = default;
  // Appends the first `rows` rows of a band (RGB32, the image's width).
  virtual void write_rows(const QImage& band, int rows) = 0;
  // Appends `count` rows already in the file's own pixel layout (8-bit RGB),
  // `stride` bytes apart: drawing processes make them as they hand their
  // bands over, which takes the conversion off the one writing process.
  // Only for a writer made to take them (see packed_rows_for).
  virtual void write_packed_rows(const unsigned char* rows, std::size_t stride, int count) {
    (void)rows;
    (void)stride;
    (void)count;
    throw IOError("this format takes no packed rows");
  }
  // Completes and closes the file.
  virtual void finish() = 0;
};

}  // namespace sm
