// Raster files written a band of rows at a time, so that a figure far larger
// than memory allows (a superplot of hundreds of cells) is never held whole.
// Failures throw IOError with their cause: the system's error text or the
// format's limit.
#pragma once

#include <memory>

class QImage;
class QString;

namespace sm {

class RowWriter {
 public:
  virtual ~RowWriter() = default;
  // Appends the first `rows` rows of a band (RGB32, the image's width).
  virtual void write_rows(const QImage& band, int rows) = 0;
  // Completes and closes the file.
  virtual void finish() = 0;
};

}  // namespace sm
