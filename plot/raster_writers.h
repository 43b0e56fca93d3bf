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

// PNG tuned for figures: large flat areas compress well with the cheapest
// filter and a fast deflate level, several times faster than the toolkit's
// general-purpose writer. 8-bit RGB with the dots per inch.
std::unique_ptr<RowWriter> png_row_writer(const QString& path, int width, int height,
                                          int dots_per_inch);
// Uncompressed 24-bit BMP with the dots per inch; rows are placed from the
// bottom up, as the format stores them.
std::unique_ptr<RowWriter> bmp_row_writer(const QString& path, int width, int height,
                                          int dots_per_inch);

// JPEG (YCbCr 4:2:0) at `quality` (1 to 100) with the dots per inch, through
// libjpeg-turbo.
std::unique_ptr<RowWriter> jpeg_row_writer(const QString& path, int width, int height,
                                           int dots_per_inch, int quality);

}  // namespace sm
