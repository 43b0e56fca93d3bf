#include <png.h>

#include <QImage>
#include <QString>
#include <cmath>
#include <cstdio>

#include "plot/raster_writers.h"

namespace sm {

namespace {

class PngRowWriter : public RowWriter {
 public:
  PngRowWriter(const QString& path, int width, int height, int dots_per_inch) {
    file_ = std::fopen(path.toLocal8Bit().constData(), "wb");
    if (file_ == nullptr) return;
    png_ = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png_ != nullptr) info_ = png_create_info_struct(png_);
    if (info_ == nullptr || setjmp(png_jmpbuf(png_)) != 0) return;
    png_init_io(png_, file_);
    png_set_IHDR(png_, info_, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    const auto per_metre = static_cast<png_uint_32>(std::lround(dots_per_inch / 0.0254));
    png_set_pHYs(png_, info_, per_metre, per_metre, PNG_RESOLUTION_METER);
    png_set_filter(png_, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_set_compression_level(png_, 2);
    png_write_info(png_, info_);
    // 32-bit pixels are taken as they lie (B, G, R, pad in memory): no copy.
    png_set_filler(png_, 0, PNG_FILLER_AFTER);
    png_set_bgr(png_);
    ok_ = true;
  }
  ~PngRowWriter() override {
    if (png_ != nullptr) png_destroy_write_struct(&png_, info_ != nullptr ? &info_ : nullptr);
    if (file_ != nullptr) std::fclose(file_);
  }
  PngRowWriter(const PngRowWriter&) = delete;
  PngRowWriter& operator=(const PngRowWriter&) = delete;

  bool write_rows(const QImage& band, int rows) override {
    if (!ok_) return false;
    if (setjmp(png_jmpbuf(png_)) != 0) {
      ok_ = false;
      return false;
    }
    for (int y = 0; y < rows; ++y)
      png_write_row(png_, const_cast<png_bytep>(band.constScanLine(y)));
    return true;
  }

  bool finish() override {
    if (file_ == nullptr) return false;
    if (ok_ && setjmp(png_jmpbuf(png_)) == 0)
      png_write_end(png_, info_);
    else
      ok_ = false;
    png_destroy_write_struct(&png_, &info_);
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    return closed && ok_;
  }

 private:
  FILE* file_ = nullptr;
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
  volatile bool ok_ = false;  // survives libpng's longjmp
};

}  // namespace

std::unique_ptr<RowWriter> png_row_writer(const QString& path, int width, int height,
                                          int dots_per_inch) {
  return std::make_unique<PngRowWriter>(path, width, height, dots_per_inch);
}

}  // namespace sm
