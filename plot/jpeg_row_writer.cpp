// JPEG through libjpeg-turbo, fed a band of rows at a time: the bytes are
// those of the image written in one piece.
#include <fcntl.h>
#include <unistd.h>

// jpeglib.h needs size_t and FILE declared before it.
// clang-format off
#include <stddef.h>
#include <stdio.h>
#include <jpeglib.h>
// clang-format on

#include <QImage>
#include <QString>
#include <QtEndian>
#include <array>
#include <cerrno>
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/errors.h"
#include "plot/jpeg_row_writer.h"

namespace sm {

namespace {

// Optimised Huffman tables need every coefficient of the image in memory
// (libjpeg's second pass); above this much they would cost more memory than
// drawing the figure in bands saves, so large images keep the standard tables.
constexpr std::uint64_t kOptimiseBytes = 64ull << 20;

class JpegRowWriter : public RowWriter {
 public:
  JpegRowWriter() {
    jpeg_.err = jpeg_std_error(&errors_);
    errors_.error_exit = &JpegRowWriter::on_error;
    errors_.output_message = [](j_common_ptr) {};
    jpeg_.client_data = this;
  }
  ~JpegRowWriter() override {
    if (created_) jpeg_destroy_compress(&jpeg_);
    if (fd_ >= 0) ::close(fd_);
  }
  JpegRowWriter(const JpegRowWriter&) = delete;
  JpegRowWriter& operator=(const JpegRowWriter&) = delete;

  void start(const QString& path, int width, int height, int dots_per_inch, int quality) {
    fd_ = ::open(path.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) throw IOError(std::strerror(errno));
    if (setjmp(jump_) != 0) throw IOError(error_);
    jpeg_create_compress(&jpeg_);
    created_ = true;
    destination_.next_output_byte = buffer_.data();
    destination_.free_in_buffer = buffer_.size();
    destination_.init_destination = [](j_compress_ptr) {};
    destination_.empty_output_buffer = &JpegRowWriter::on_full;
    destination_.term_destination = &JpegRowWriter::on_end;
    jpeg_.dest = &destination_;
    jpeg_.image_width = static_cast<JDIMENSION>(width);
    jpeg_.image_height = static_cast<JDIMENSION>(height);
    // RGB32 rows as they lie in memory: B, G, R, pad on little-endian machines.
    jpeg_.input_components = 4;
    jpeg_.in_color_space = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRX : JCS_EXT_XRGB;
    jpeg_set_defaults(&jpeg_);
    jpeg_set_quality(&jpeg_, quality, TRUE);
    const std::uint64_t coefficients = static_cast<std::uint64_t>(width) *
                                       static_cast<std::uint64_t>(height) * 3;  // 4:2:0, 2 bytes
    jpeg_.optimize_coding = coefficients <= kOptimiseBytes ? TRUE : FALSE;
    jpeg_.density_unit = 1;  // dots per inch
    jpeg_.X_density = jpeg_.Y_density = static_cast<UINT16>(dots_per_inch);
    jpeg_start_compress(&jpeg_, TRUE);
  }

  void write_rows(const QImage& band, int rows) override {
    if (setjmp(jump_) != 0) throw IOError(error_);
    for (int y = 0; y < rows; ++y) {
      JSAMPROW row = const_cast<JSAMPROW>(band.constScanLine(y));
      jpeg_write_scanlines(&jpeg_, &row, 1);
    }
  }

  void finish() override {
    if (setjmp(jump_) != 0) throw IOError(error_);
    jpeg_finish_compress(&jpeg_);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) throw IOError(std::strerror(errno));
  }

 private:
  static JpegRowWriter& self(j_common_ptr jpeg) {
    return *static_cast<JpegRowWriter*>(jpeg->client_data);
  }
  [[noreturn]] static void on_error(j_common_ptr jpeg) {
    JpegRowWriter& w = self(jpeg);
    if (w.error_.empty()) {
      char message[JMSG_LENGTH_MAX] = {};
      (*jpeg->err->format_message)(jpeg, message);
      w.error_ = std::string("JPEG: ") + message;
    }
    std::longjmp(w.jump_, 1);
  }
  // Our own output, so that a failed write keeps the system's reason.
  void write_out(std::size_t count) {
    const unsigned char* data = buffer_.data();
    while (count > 0) {
      const ssize_t n = ::write(fd_, data, count);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        error_ = n < 0 ? std::strerror(errno) : "the file takes no more bytes";
        std::longjmp(jump_, 1);
      }
      data += n;
      count -= static_cast<std::size_t>(n);
    }
  }
  static boolean on_full(j_compress_ptr jpeg) {
    JpegRowWriter& w = self(reinterpret_cast<j_common_ptr>(jpeg));
    w.write_out(w.buffer_.size());
    w.destination_.next_output_byte = w.buffer_.data();
    w.destination_.free_in_buffer = w.buffer_.size();
    return TRUE;
  }
  static void on_end(j_compress_ptr jpeg) {
    JpegRowWriter& w = self(reinterpret_cast<j_common_ptr>(jpeg));
    w.write_out(w.buffer_.size() - w.destination_.free_in_buffer);
  }

  jpeg_compress_struct jpeg_{};
  jpeg_error_mgr errors_{};
  jpeg_destination_mgr destination_{};
  std::array<unsigned char, 1 << 16> buffer_{};
  std::jmp_buf jump_{};
  std::string error_;
  bool created_ = false;
  int fd_ = -1;
};

}  // namespace

std::unique_ptr<RowWriter> jpeg_row_writer(const QString& path, int width, int height,
                                           int dots_per_inch, int quality) {
  auto writer = std::make_unique<JpegRowWriter>();
  writer->start(path, width, height, dots_per_inch, quality);
  return writer;
}

}  // namespace sm
