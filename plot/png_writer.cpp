/*
 * Writes an image as a PNG through libpng, row by row from the top. An error in libpng jumps back
 * to the setjmp, skips the remaining writes and goes on to the cleanup with ok still false.
 */
#include "plot/png_writer.h"

#include <png.h>

#include <QImage>
#include <QString>
#include <cmath>
#include <cstdio>
#include <vector>

namespace sm {

bool write_png(const QImage& source, const QString& path, int dots_per_inch) {
  // 32-bit pixels are written as they lie (B, G, R, pad in memory): no copy of a large image.
  const QImage image =
      source.format() == QImage::Format_RGB32 || source.format() == QImage::Format_ARGB32
          ? source
          : source.convertToFormat(QImage::Format_RGB32);
  FILE* file = std::fopen(path.toLocal8Bit().constData(), "wb");
  if (file == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  volatile bool ok = false;  // survives libpng's longjmp
  if (info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width()),
                 static_cast<png_uint_32>(image.height()), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // PNG stores dots per metre: 300 / 0.0254 = 11811.02 becomes 11811.
    const auto per_metre = static_cast<png_uint_32>(std::lround(dots_per_inch / 0.0254));
    png_set_pHYs(png, info, per_metre, per_metre, PNG_RESOLUTION_METER);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_set_compression_level(png, 2);
    png_write_info(png, info);
    // Must follow png_write_info, which sets the colour type this call checks. The fourth byte is
    // dropped, so an ARGB32 image loses its alpha without blending.
    png_set_filler(png, 0, PNG_FILLER_AFTER);
    png_set_bgr(png);
    for (int y = 0; y < image.height(); ++y) {
      png_write_row(png, const_cast<png_bytep>(image.constScanLine(y)));
    }
    png_write_end(png, info);
    ok = true;
  }
  png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
  const bool written = ok;
  // Closed after a failure too; buffered bytes may be written only here, so a failed close also
  // gives false.
  return std::fclose(file) == 0 && written;
}

}  // namespace sm
