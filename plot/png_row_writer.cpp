#include "plot/png_row_writer.h"

#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <QImage>
#include <QString>
#include <cerrno>
#include <cmath>
#include <csetjmp>
#include <cstring>
#include <string>

#include "base/errors.h"

namespace sm {

namespace {

class PngRowWriter : public RowWriter {
 public:
  PngRowWriter() = default;
  // Apart from the constructor, so that the destructor frees what a failure leaves.
  void start(const QString& path, int width, int height, int dots_per_inch) {
    fd_ = ::open(path.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) throw IOError(std::strerror(errno));
    png_ = png_create_write_struct(PNG_LIBPNG_VER_STRING, this, &PngRowWriter::on_error,
                                   &PngRowWriter::on_warning);
    if (png_ != nullptr) info_ = png_create_info_struct(png_);
    if (info_ == nullptr) throw IOError("libpng could not be set up");
    if (setjmp(png_jmpbuf(png_)) != 0) throw IOError(error_);
    png_set_write_fn(png_, this, &PngRowWriter::on_write, &PngRowWriter::on_flush);
    png_set_IHDR(png_, info_, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    const auto per_metre = static_cast<png_uint_32>(std::lround(dots_per_inch / 0.0254));
    png_set_pHYs(png_, info_, per_metre, per_metre, PNG_RESOLUTION_METER);
    png_set_filter(png_, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_set_compression_level(png_, 2);
    png_write_info(png_, info_);
  }
  ~PngRowWriter() override {
    if (png_ != nullptr) png_destroy_write_struct(&png_, info_ != nullptr ? &info_ : nullptr);
    if (fd_ >= 0) ::close(fd_);
  }
  PngRowWriter(const PngRowWriter&) = delete;
  PngRowWriter& operator=(const PngRowWriter&) = delete;

  void write_rows(const QImage& band, int rows) override {
    if (setjmp(png_jmpbuf(png_)) != 0) throw IOError(error_);
    take(Input::Rgb32);
    for (int y = 0; y < rows; ++y)
      png_write_row(png_, const_cast<png_bytep>(band.constScanLine(y)));
  }

  void write_packed_rows(const unsigned char* rows, std::size_t stride, int count) override {
    if (setjmp(png_jmpbuf(png_)) != 0) throw IOError(error_);
    take(Input::Packed);
    for (int y = 0; y < count; ++y)
      png_write_row(png_, const_cast<png_bytep>(rows + stride * static_cast<std::size_t>(y)));
  }

  void finish() override {
    if (setjmp(png_jmpbuf(png_)) != 0) throw IOError(error_);
    png_write_end(png_, info_);
    png_destroy_write_struct(&png_, &info_);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) throw IOError(std::strerror(errno));
  }

 private:
  static PngRowWriter& self(png_structp png) {
    return *static_cast<PngRowWriter*>(png_get_error_ptr(png));
  }
  [[noreturn]] static void on_error(png_structp png, png_const_charp message) {
    PngRowWriter& w = self(png);
    if (w.error_.empty()) w.error_ = std::string("PNG: ") + message;
    png_longjmp(png, 1);
  }
  static void on_warning(png_structp, png_const_charp) {}
  // Our own output, so that a failed write keeps the system's reason.
  static void on_write(png_structp png, png_bytep data, png_size_t size) {
    auto& w = *static_cast<PngRowWriter*>(png_get_io_ptr(png));
    while (size > 0) {
      const ssize_t n = ::write(w.fd_, data, size);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        w.error_ = n < 0 ? std::strerror(errno) : "the file takes no more bytes";
        png_error(png, "write failed");
      }
      data += n;
      size -= static_cast<png_size_t>(n);
    }
  }
  static void on_flush(png_structp) {}

  // The rows' layout, set by the first write: the file's bytes are the same.
  enum class Input { None, Rgb32, Packed };
  void take(Input input) {
    if (input_ == input) return;
    if (input_ != Input::None) throw IOError("PNG: rows of two layouts");
    input_ = input;
    // 32-bit pixels are taken as they lie (B, G, R, pad in memory): no copy.
    if (input == Input::Rgb32) {
      png_set_filler(png_, 0, PNG_FILLER_AFTER);
      png_set_bgr(png_);
    }
  }
  Input input_ = Input::None;

  int fd_ = -1;
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
  std::string error_;
};

}  // namespace

std::unique_ptr<RowWriter> png_row_writer(const QString& path, int width, int height,
                                          int dots_per_inch) {
  auto writer = std::make_unique<PngRowWriter>();
  writer->start(path, width, height, dots_per_inch);
  return writer;
}

}  // namespace sm
