// Raster files written a band of rows at a time, so that a figure far larger
// than memory allows (a superplot of hundreds of cells) is never held whole.
// Failures throw IOError with their cause: the system's error text or the
// format's limit.
#pragma once

#include <cstddef>
#include <cstdint>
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
  // Appends `count` rows already encoded as the file holds them, one after
  // the other, with the Adler-32 checksum of their bytes: drawing processes
  // make them as they hand their bands over, which takes the conversion off
  // the one writing process. Only for a writer made to take them (see
  // takes_encoded_rows).
  virtual void write_encoded_rows(const unsigned char* rows, std::size_t bytes, int count,
                                  std::uint32_t adler) {
    (void)rows;
    (void)bytes;
    (void)count;
    (void)adler;
    throw IOError("this format takes no encoded rows");
  }
  // Said before each band's rows: where the band lies in the image and
  // whether this writer gets another after it. A writer that hands bands on
  // to be joined elsewhere passes it on; a file's writer needs none of it.
  virtual void begin_band(int top, int rows, bool more) {
    (void)top;
    (void)rows;
    (void)more;
  }
  // Completes and closes the file.
  virtual void finish() = 0;
};

}  // namespace sm
