/*
 * Writes a BMP file in bands that arrive from the top of the image down, while the file stores its
 * bottom row first. start writes the header, each write_rows call computes where its band belongs
 * and writes it there, and finish checks that all rows came before closing. `next_` carries the
 * position from band to band, so bands must be consecutive. Failures are thrown as IOError, and
 * the destructor closes a file left open.
 */
#include "plot/bmp_row_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <QImage>
#include <QString>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/errors.h"

namespace sm {

namespace {

// Low byte first, as BMP requires, whatever the machine's own byte order.
void put16(unsigned char* p, std::uint32_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}

void put32(unsigned char* p, std::uint32_t v) {
  put16(p, v & 0xffff);
  put16(p + 2, v >> 16);
}

// Rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes and gets a stride of 16.
class BmpRowWriter : public RowWriter {
 public:
  BmpRowWriter(int width, int height)
      : width_(width),
        height_(height),
        stride_((3 * static_cast<std::uint64_t>(width) + 3) / 4 * 4) {}
  ~BmpRowWriter() override {
    if (fd_ >= 0) ::close(fd_);
  }
  BmpRowWriter(const BmpRowWriter&) = delete;
  BmpRowWriter& operator=(const BmpRowWriter&) = delete;

  // Must run before write_rows. The size is checked before opening, because the header holds it in
  // 32 bits and opening would already empty an existing file.
  void start(const QString& path, int dots_per_inch) {
    const std::uint64_t size = kHeader + stride_ * static_cast<std::uint64_t>(height_);
    if (size > 0xffffffffu)
      throw IOError("BMP files hold at most 4 GiB: " + std::to_string(width_) + " x " +
                    std::to_string(height_) + " pixels are more");
    fd_ = ::open(path.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) throw IOError(std::strerror(errno));
    unsigned char h[kHeader] = {'B', 'M'};
    put32(h + 2, static_cast<std::uint32_t>(size));
    put32(h + 10, kHeader);
    put32(h + 14, 40);  // BITMAPINFOHEADER
    put32(h + 18, static_cast<std::uint32_t>(width_));
    put32(h + 22, static_cast<std::uint32_t>(height_));  // positive: bottom row first
    put16(h + 26, 1);
    put16(h + 28, 24);
    put32(h + 34, static_cast<std::uint32_t>(size - kHeader));
    // The header wants dots per metre: 300 per inch gives 11811.
    const auto per_metre = static_cast<std::uint32_t>(std::lround(dots_per_inch / 0.0254));
    put32(h + 38, per_metre);
    put32(h + 42, per_metre);
    write_at(h, kHeader, 0);
  }

  void write_rows(const QImage& band, int rows) override {
    if (next_ + rows > height_) throw IOError("more rows than the image has");
    // The band's rows lie bottom-up in the file: its last row comes first.
    // One buffer for all bands: rows are overwritten, padding stays zero.
    bytes_.resize(stride_ * static_cast<std::size_t>(rows));
    unsigned char* bytes = bytes_.data();
    for (int y = 0; y < rows; ++y) {
      // Pixels are read as 32-bit values, so the band must be in such a format and at least
      // `width_` wide.
      const auto* in = reinterpret_cast<const QRgb*>(band.constScanLine(y));
      unsigned char* out = bytes + stride_ * static_cast<std::size_t>(rows - 1 - y);
      for (int x = 0; x < width_; ++x) {
        out[3 * x] = static_cast<unsigned char>(qBlue(in[x]));
        out[3 * x + 1] = static_cast<unsigned char>(qGreen(in[x]));
        out[3 * x + 2] = static_cast<unsigned char>(qRed(in[x]));
      }
    }
    // Counts the image rows below this band, which precede it in the file. With a height of 10 and
    // bands of 4, 4 and 2 rows, it is 6, then 2, then 0.
    const std::uint64_t bottom = static_cast<std::uint64_t>(height_ - next_ - rows);
    next_ += rows;
    write_at(bytes, bytes_.size(), kHeader + bottom * stride_);
  }

  void finish() override {
    if (next_ != height_) throw IOError("the image is incomplete");
    const int fd = fd_;
    // Cleared before closing, so the destructor cannot close the descriptor again if this throws.
    fd_ = -1;
    if (::close(fd) != 0) throw IOError(std::strerror(errno));
  }

 private:
  static constexpr std::uint32_t kHeader = 54;

  // pwrite may take only part of the data, so the loop advances until all is written; a call
  // interrupted by a signal is repeated.
  void write_at(const unsigned char* data, std::size_t count, std::uint64_t pos) const {
    while (count > 0) {
      const ssize_t n = ::pwrite(fd_, data, count, static_cast<off_t>(pos));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) throw IOError(std::strerror(errno));
      if (n == 0) throw IOError("the file takes no more bytes");
      data += n;
      pos += static_cast<std::uint64_t>(n);
      count -= static_cast<std::size_t>(n);
    }
  }

  int fd_ = -1;
  int width_, height_;
  std::uint64_t stride_;
  int next_ = 0;  // rows written from the top
  std::vector<unsigned char> bytes_;
};

}  // namespace

std::unique_ptr<RowWriter> bmp_row_writer(const QString& path, int width, int height,
                                          int dots_per_inch) {
  // If start throws after opening the file, the finished object's destructor still closes it.
  auto writer = std::make_unique<BmpRowWriter>(width, height);
  writer->start(path, dots_per_inch);
  return writer;
}

}  // namespace sm
