#include "plot/png_row_writer.h"

#include <fcntl.h>
#include <png.h>
#include <unistd.h>
#include <zlib.h>

#include <QImage>
#include <QString>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csetjmp>
#include <cstring>
#include <string>

#include "base/errors.h"
#include "plot/png_row_encoding.h"

namespace sm {

namespace {

// As the library writes them: the fast level, with a filter's data.
constexpr int kLevel = 2;
constexpr int kStrategy = Z_FILTERED;
constexpr int kWindowBits = 15;
constexpr int kMemLevel = 8;
// The library's IDAT chunks hold this many bytes of the stream, the last fewer.
constexpr std::size_t kChunkBytes = PNG_ZBUF_SIZE;

// The image data's zlib stream, which the library would make from the same
// rows, in IDAT chunks as the library cuts them. The rows come encoded with
// their checksum; the stream's deflate runs here over them as they are.
class IdatStream {
 public:
  explicit IdatStream(png_structp png) : png_(png) {
    if (deflateInit2(&z_, kLevel, Z_DEFLATED, -kWindowBits, kMemLevel, kStrategy) != Z_OK)
      throw IOError("zlib could not be set up");
    // zlib's header for this window and level, as it writes it.
    unsigned header = (Z_DEFLATED + ((kWindowBits - 8) << 4)) << 8;
    header |= (kLevel < 6 ? 1u : 2u) << 6;
    header += 31 - header % 31;
    const unsigned char bytes[] = {static_cast<unsigned char>(header >> 8),
                                   static_cast<unsigned char>(header)};
    put(bytes, sizeof bytes);
  }
  ~IdatStream() { deflateEnd(&z_); }
  IdatStream(const IdatStream&) = delete;
  IdatStream& operator=(const IdatStream&) = delete;

  void add(const unsigned char* bytes, std::size_t size, std::uint32_t adler) {
    adler_ = static_cast<std::uint32_t>(adler32_combine(adler_, adler, static_cast<z_off_t>(size)));
    while (size > 0) {
      const auto part = static_cast<uInt>(std::min<std::size_t>(size, 1u << 30));
      z_.next_in = const_cast<Bytef*>(bytes);
      z_.avail_in = part;
      run(Z_NO_FLUSH);
      bytes += part;
      size -= part;
    }
  }

  void finish() {
    run(Z_FINISH);
    const unsigned char trailer[] = {
        static_cast<unsigned char>(adler_ >> 24), static_cast<unsigned char>(adler_ >> 16),
        static_cast<unsigned char>(adler_ >> 8), static_cast<unsigned char>(adler_)};
    put(trailer, sizeof trailer);
    if (used_ > 0) png_write_chunk(png_, chunk_name(), chunk_, used_);
  }

 private:
  static png_const_bytep chunk_name() { return reinterpret_cast<png_const_bytep>("IDAT"); }
  void put(const unsigned char* bytes, std::size_t size) {
    while (size > 0) {
      const std::size_t n = std::min(size, kChunkBytes - used_);
      std::memcpy(chunk_ + used_, bytes, n);
      used_ += n;
      bytes += n;
      size -= n;
      if (used_ == kChunkBytes) flush();
    }
  }
  void flush() {
    png_write_chunk(png_, chunk_name(), chunk_, used_);
    used_ = 0;
  }
  // Deflates what is given until it is taken (or, finishing, to the end).
  void run(int mode) {
    for (;;) {
      z_.next_out = chunk_ + used_;
      z_.avail_out = static_cast<uInt>(kChunkBytes - used_);
      const int status = deflate(&z_, mode);
      used_ = kChunkBytes - z_.avail_out;
      if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR)
        throw IOError("zlib failed to compress the image");
      if (used_ == kChunkBytes) flush();
      if (mode == Z_FINISH ? status == Z_STREAM_END : z_.avail_in == 0 && used_ < kChunkBytes)
        return;
    }
  }

  png_structp png_;
  z_stream z_{};
  unsigned char chunk_[kChunkBytes];
  std::size_t used_ = 0;
  std::uint32_t adler_ = 1;  // of nothing
};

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
    width_ = width;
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

  void write_encoded_rows(const unsigned char* rows, std::size_t bytes, int count,
                          std::uint32_t adler) override {
    if (setjmp(png_jmpbuf(png_)) != 0) throw IOError(error_);
    take(Input::Encoded);
    if (bytes != png_encoded_row_bytes(width_) * static_cast<std::size_t>(count))
      throw IOError("PNG: encoded rows of another width");
    idat_->add(rows, bytes, adler);
  }

  void finish() override {
    if (setjmp(png_jmpbuf(png_)) != 0) throw IOError(error_);
    if (idat_) {
      idat_->finish();
      idat_.reset();
      png_write_chunk(png_, reinterpret_cast<png_const_bytep>("IEND"), nullptr, 0);
    } else {
      png_write_end(png_, info_);
    }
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
  enum class Input { None, Rgb32, Encoded };
  void take(Input input) {
    if (input_ == input) return;
    if (input_ != Input::None) throw IOError("PNG: rows of two layouts");
    input_ = input;
    if (input == Input::Encoded) idat_ = std::make_unique<IdatStream>(png_);
    // 32-bit pixels are taken as they lie (B, G, R, pad in memory): no copy.
    if (input == Input::Rgb32) {
      png_set_filler(png_, 0, PNG_FILLER_AFTER);
      png_set_bgr(png_);
    }
  }
  Input input_ = Input::None;
  std::unique_ptr<IdatStream> idat_;
  int width_ = 0;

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

bool png_takes_encoded_rows(int width, int height) {
  // Below this the library sizes its window to the image, and so its stream.
  constexpr std::uint64_t kSmallImage = 16384;
  return static_cast<std::uint64_t>(png_encoded_row_bytes(width)) *
             static_cast<std::uint64_t>(std::max(height, 0)) >
         kSmallImage;
}

}  // namespace sm
