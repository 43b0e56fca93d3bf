// Baseline JPEG (JFIF, YCbCr 4:2:0, the standard's example tables at quality
// 95, as the toolkit writes figures), encoded a strip of 16 rows at a time so
// that a band never has to become a whole image.
#include <fcntl.h>
#include <unistd.h>

#include <QImage>
#include <QString>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <vector>

#include "plot/raster_writers.h"

namespace sm {

namespace {

constexpr std::array<int, 64> kZigzag = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

constexpr std::array<int, 64> kLumaQuant = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
    14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
    18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
constexpr std::array<int, 64> kChromaQuant = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
    99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

struct HuffmanTable {
  std::array<std::uint8_t, 16> counts;  // codes of each length 1..16
  std::vector<std::uint8_t> symbols;
};

const HuffmanTable kDcLuma = {{0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0},
                              {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}};
const HuffmanTable kDcChroma = {{0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0},
                                {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}};
const HuffmanTable kAcLuma = {
    {0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d},
    {0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61,
     0x07, 0x22, 0x71, 0x14, 0x32, 0x81, 0x91, 0xa1, 0x08, 0x23, 0x42, 0xb1, 0xc1, 0x15, 0x52,
     0xd1, 0xf0, 0x24, 0x33, 0x62, 0x72, 0x82, 0x09, 0x0a, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x25,
     0x26, 0x27, 0x28, 0x29, 0x2a, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45,
     0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63, 0x64,
     0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x83,
     0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99,
     0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6,
     0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3,
     0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe1, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8,
     0xe9, 0xea, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa}};
const HuffmanTable kAcChroma = {
    {0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77},
    {0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61,
     0x71, 0x13, 0x22, 0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xa1, 0xb1, 0xc1, 0x09, 0x23, 0x33,
     0x52, 0xf0, 0x15, 0x62, 0x72, 0xd1, 0x0a, 0x16, 0x24, 0x34, 0xe1, 0x25, 0xf1, 0x17, 0x18,
     0x19, 0x1a, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44,
     0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63,
     0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a,
     0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97,
     0x98, 0x99, 0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4,
     0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca,
     0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7,
     0xe8, 0xe9, 0xea, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa}};

// Code and length of each symbol, assigned in canonical order.
struct HuffmanCodes {
  std::array<std::uint16_t, 256> code{};
  std::array<std::uint8_t, 256> length{};
  explicit HuffmanCodes(const HuffmanTable& table) {
    std::uint16_t next = 0;
    std::size_t k = 0;
    for (int len = 1; len <= 16; ++len) {
      for (int i = 0; i < table.counts[static_cast<std::size_t>(len - 1)]; ++i, ++k) {
        code[table.symbols[k]] = next++;
        length[table.symbols[k]] = static_cast<std::uint8_t>(len);
      }
      next = static_cast<std::uint16_t>(next << 1);
    }
  }
};

// Divisors folding the quality scaling, the standard's quantizer and the
// scaling the fast transform leaves in its outputs.
std::array<float, 64> divisors(const std::array<int, 64>& base, int quality,
                               std::array<std::uint8_t, 64>& table) {
  static constexpr std::array<double, 8> kAan = {1.0, 1.387039845, 1.306562965, 1.175875602,
                                                 1.0, 0.785694958, 0.541196100, 0.275899379};
  const int scale = quality < 50 ? 5000 / quality : 200 - 2 * quality;
  std::array<float, 64> d{};
  for (int i = 0; i < 64; ++i) {
    const int q = std::clamp((base[static_cast<std::size_t>(i)] * scale + 50) / 100, 1, 255);
    table[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(q);
    d[static_cast<std::size_t>(i)] = static_cast<float>(
        q * kAan[static_cast<std::size_t>(i / 8)] * kAan[static_cast<std::size_t>(i % 8)] * 8.0);
  }
  return d;
}

// One dimension of the fast 8-point DCT (Arai, Agui and Nakajima): outputs
// are the DCT's scaled by the factors folded into the divisors.
inline void fdct8(float* p, int step) {
  const float d0 = p[0], d1 = p[step], d2 = p[2 * step], d3 = p[3 * step];
  const float d4 = p[4 * step], d5 = p[5 * step], d6 = p[6 * step], d7 = p[7 * step];
  const float t0 = d0 + d7, t7 = d0 - d7, t1 = d1 + d6, t6 = d1 - d6;
  const float t2 = d2 + d5, t5 = d2 - d5, t3 = d3 + d4, t4 = d3 - d4;
  const float e10 = t0 + t3, e13 = t0 - t3, e11 = t1 + t2, e12 = t1 - t2;
  p[0] = e10 + e11;
  p[4 * step] = e10 - e11;
  const float z1 = (e12 + e13) * 0.707106781f;
  p[2 * step] = e13 + z1;
  p[6 * step] = e13 - z1;
  const float o10 = t4 + t5, o11 = t5 + t6, o12 = t6 + t7;
  const float z5 = (o10 - o12) * 0.382683433f;
  const float z2 = 0.541196100f * o10 + z5;
  const float z4 = 1.306562965f * o12 + z5;
  const float z3 = o11 * 0.707106781f;
  const float z11 = t7 + z3, z13 = t7 - z3;
  p[5 * step] = z13 + z2;
  p[3 * step] = z13 - z2;
  p[step] = z11 + z4;
  p[7 * step] = z11 - z4;
}

class JpegRowWriter : public RowWriter {
 public:
  JpegRowWriter(const QString& path, int width, int height, int dots_per_inch, int quality)
      : width_(width),
        height_(height),
        padded_((width + 15) / 16 * 16),
        dc_luma_(kDcLuma),
        dc_chroma_(kDcChroma),
        ac_luma_(kAcLuma),
        ac_chroma_(kAcChroma) {
    if (width <= 0 || height <= 0 || width > 65535 || height > 65535) return;
    fd_ = ::open(path.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) return;
    std::array<std::uint8_t, 64> luma_table{}, chroma_table{};
    luma_div_ = divisors(kLumaQuant, quality, luma_table);
    chroma_div_ = divisors(kChromaQuant, quality, chroma_table);
    for (auto& plane : strip_) plane.assign(static_cast<std::size_t>(padded_) * 16, 0.0f);
    ok_ = true;
    write_headers(dots_per_inch, luma_table, chroma_table);
  }
  ~JpegRowWriter() override {
    if (fd_ >= 0) ::close(fd_);
  }
  JpegRowWriter(const JpegRowWriter&) = delete;
  JpegRowWriter& operator=(const JpegRowWriter&) = delete;

  bool write_rows(const QImage& band, int rows) override {
    if (!ok_ || next_ + rows > height_) return ok_ = false;
    for (int y = 0; y < rows; ++y) {
      store_row(reinterpret_cast<const QRgb*>(band.constScanLine(y)));
      if (++next_ % 16 == 0) encode_strip(16);
    }
    return ok_;
  }

  bool finish() override {
    if (ok_ && next_ == height_ && next_ % 16 != 0) encode_strip(next_ % 16);
    if (ok_) {
      // Fill the last byte with ones, as the format asks, then end the image.
      if (bit_count_ > 0) put_bits(0x7f, 7);
      put_byte(0xff);
      put_byte(0xd9);
      flush();
    }
    const bool complete = ok_ && next_ == height_;
    const bool closed = fd_ >= 0 && ::close(fd_) == 0;
    fd_ = -1;
    return complete && closed;
  }

 private:
  // Y, Cb and Cr of one row, less 128, into the strip; the row is padded to
  // whole blocks by repeating its last pixel.
  void store_row(const QRgb* in) {
    const std::size_t row =
        static_cast<std::size_t>(next_ % 16) * static_cast<std::size_t>(padded_);
    float* y = strip_[0].data() + row;
    float* cb = strip_[1].data() + row;
    float* cr = strip_[2].data() + row;
    for (int x = 0; x < padded_; ++x) {
      const QRgb p = in[std::min(x, width_ - 1)];
      const float r = static_cast<float>(qRed(p)), g = static_cast<float>(qGreen(p)),
                  b = static_cast<float>(qBlue(p));
      y[x] = 0.299f * r + 0.587f * g + 0.114f * b - 128.0f;
      cb[x] = -0.168736f * r - 0.331264f * g + 0.5f * b;
      cr[x] = 0.5f * r - 0.418688f * g - 0.081312f * b;
    }
  }

  // Encodes the strip's MCUs; rows past `rows` repeat the last row.
  void encode_strip(int rows) {
    for (auto& plane : strip_) {
      for (int r = rows; r < 16; ++r)
        std::copy_n(plane.data() + static_cast<std::size_t>(rows - 1) * padded_, padded_,
                    plane.data() + static_cast<std::size_t>(r) * padded_);
    }
    std::array<float, 64> block{};
    for (int x0 = 0; x0 < padded_; x0 += 16) {
      for (int by = 0; by < 16; by += 8) {
        for (int bx = 0; bx < 16; bx += 8) {
          for (int i = 0; i < 8; ++i)
            std::copy_n(strip_[0].data() + static_cast<std::size_t>(by + i) * padded_ + x0 + bx, 8,
                        block.data() + 8 * i);
          encode_block(block, luma_div_, dc_[0], dc_luma_, ac_luma_);
        }
      }
      for (int c = 1; c <= 2; ++c) {
        // Each chroma sample is the mean of four.
        const float* p = strip_[static_cast<std::size_t>(c)].data();
        for (int i = 0; i < 8; ++i) {
          const float* r0 = p + static_cast<std::size_t>(2 * i) * padded_ + x0;
          const float* r1 = r0 + padded_;
          for (int j = 0; j < 8; ++j)
            block[static_cast<std::size_t>(8 * i + j)] =
                0.25f * (r0[2 * j] + r0[2 * j + 1] + r1[2 * j] + r1[2 * j + 1]);
        }
        encode_block(block, chroma_div_, dc_[c], dc_chroma_, ac_chroma_);
      }
    }
  }

  void encode_block(std::array<float, 64>& block, const std::array<float, 64>& divisor, int& dc,
                    const HuffmanCodes& dc_codes, const HuffmanCodes& ac_codes) {
    // Figures are mostly flat: a flat block has its mean alone.
    bool flat = true;
    for (int i = 1; i < 64 && flat; ++i) flat = block[static_cast<std::size_t>(i)] == block[0];
    std::array<int, 64> q{};
    if (flat) {
      q[0] = static_cast<int>(std::nearbyint(64.0f * block[0] / divisor[0]));
    } else {
      for (int i = 0; i < 8; ++i) fdct8(block.data() + 8 * i, 1);
      for (int i = 0; i < 8; ++i) fdct8(block.data() + i, 8);
      for (std::size_t k = 0; k < 64; ++k) {
        const auto n = static_cast<std::size_t>(kZigzag[k]);
        q[k] = static_cast<int>(std::nearbyint(block[n] / divisor[n]));
      }
    }
    const int diff = q[0] - dc;
    dc = q[0];
    put_value(diff, dc_codes, 0);
    int run = 0;
    for (std::size_t k = 1; k < 64; ++k) {
      if (q[k] == 0) {
        ++run;
        continue;
      }
      for (; run >= 16; run -= 16) put_symbol(0xf0, ac_codes);
      put_value(q[k], ac_codes, run);
      run = 0;
    }
    if (run > 0) put_symbol(0x00, ac_codes);  // end of block
  }

  // A value as its size category (with `run` zeros before it) and its bits.
  void put_value(int v, const HuffmanCodes& codes, int run) {
    const unsigned magnitude = static_cast<unsigned>(v < 0 ? -v : v);
    const int size = magnitude == 0 ? 0 : 32 - __builtin_clz(magnitude);
    put_symbol(static_cast<std::uint8_t>(run << 4 | size), codes);
    if (size > 0) {
      const unsigned bits = v < 0 ? static_cast<unsigned>(v - 1) : static_cast<unsigned>(v);
      put_bits(bits & ((1u << size) - 1), size);
    }
  }
  void put_symbol(std::uint8_t s, const HuffmanCodes& codes) {
    put_bits(codes.code[s], codes.length[s]);
  }
  void put_bits(unsigned bits, int count) {
    bit_buffer_ = bit_buffer_ << count | bits;
    bit_count_ += count;
    while (bit_count_ >= 8) {
      bit_count_ -= 8;
      const auto byte = static_cast<std::uint8_t>(bit_buffer_ >> bit_count_);
      put_byte(byte);
      if (byte == 0xff) put_byte(0x00);  // a data 0xFF is followed by a zero
    }
  }
  void put_byte(std::uint8_t b) {
    out_.push_back(b);
    if (out_.size() >= (1u << 20)) flush();
  }
  void put16(unsigned v) {
    put_byte(static_cast<std::uint8_t>(v >> 8));
    put_byte(static_cast<std::uint8_t>(v));
  }
  void flush() {
    const std::uint8_t* data = out_.data();
    std::size_t count = out_.size();
    while (ok_ && count > 0) {
      const ssize_t n = ::write(fd_, data, count);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0)
        ok_ = false;
      else {
        data += n;
        count -= static_cast<std::size_t>(n);
      }
    }
    out_.clear();
  }

  void write_headers(int dots_per_inch, const std::array<std::uint8_t, 64>& luma_table,
                     const std::array<std::uint8_t, 64>& chroma_table) {
    put16(0xffd8);
    put16(0xffe0);  // JFIF, density in dots per inch
    put16(16);
    for (const char c : {'J', 'F', 'I', 'F', '\0'}) put_byte(static_cast<std::uint8_t>(c));
    put16(0x0101);
    put_byte(1);
    const auto density = static_cast<unsigned>(std::clamp(dots_per_inch, 1, 65535));
    put16(density);
    put16(density);
    put16(0);
    put16(0xffdb);  // both quantization tables, in zigzag order
    put16(2 + 2 * 65);
    for (int t = 0; t < 2; ++t) {
      put_byte(static_cast<std::uint8_t>(t));
      for (const int n : kZigzag)
        put_byte((t == 0 ? luma_table : chroma_table)[static_cast<std::size_t>(n)]);
    }
    put16(0xffc0);  // baseline frame: Y sampled 2x2, Cb and Cr 1x1
    put16(17);
    put_byte(8);
    put16(static_cast<unsigned>(height_));
    put16(static_cast<unsigned>(width_));
    put_byte(3);
    for (std::uint8_t c = 1; c <= 3; ++c) {
      put_byte(c);
      put_byte(c == 1 ? 0x22 : 0x11);
      put_byte(c == 1 ? 0 : 1);
    }
    put16(0xffc4);
    unsigned length = 2;
    for (const HuffmanTable* s : {&kDcLuma, &kAcLuma, &kDcChroma, &kAcChroma})
      length += 17 + static_cast<unsigned>(s->symbols.size());
    put16(length);
    const std::array<std::pair<std::uint8_t, const HuffmanTable*>, 4> tables = {
        {{0x00, &kDcLuma}, {0x10, &kAcLuma}, {0x01, &kDcChroma}, {0x11, &kAcChroma}}};
    for (const auto& [id, table] : tables) {
      put_byte(id);
      for (const std::uint8_t n : table->counts) put_byte(n);
      for (const std::uint8_t s : table->symbols) put_byte(s);
    }
    put16(0xffda);  // one scan of all three components
    put16(12);
    put_byte(3);
    for (std::uint8_t c = 1; c <= 3; ++c) {
      put_byte(c);
      put_byte(c == 1 ? 0x00 : 0x11);
    }
    put_byte(0);
    put_byte(63);
    put_byte(0);
  }

  int fd_ = -1;
  int width_, height_, padded_;
  HuffmanCodes dc_luma_, dc_chroma_, ac_luma_, ac_chroma_;
  std::array<float, 64> luma_div_{}, chroma_div_{};
  std::array<std::vector<float>, 3> strip_;
  std::array<int, 3> dc_{};
  int next_ = 0;
  std::uint64_t bit_buffer_ = 0;
  int bit_count_ = 0;
  std::vector<std::uint8_t> out_;
  bool ok_ = false;
};

}  // namespace

std::unique_ptr<RowWriter> jpeg_row_writer(const QString& path, int width, int height,
                                           int dots_per_inch, int quality) {
  return std::make_unique<JpegRowWriter>(path, width, height, dots_per_inch, quality);
}

}  // namespace sm
