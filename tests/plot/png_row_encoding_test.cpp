// Rows encoded for the PNG writer against the filter's definition, and their
// checksum against zlib's.
#include "plot/png_row_encoding.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <vector>

namespace sm {
namespace {

// Each pixel's red, green and blue less the pixel before's (0 before the
// first), modulo 256, after the filter's byte.
std::vector<unsigned char> sub_filtered(const std::vector<std::uint32_t>& pixels) {
  std::vector<unsigned char> out{1};
  for (std::size_t x = 0; x < pixels.size(); ++x) {
    const std::uint32_t left = x == 0 ? 0 : pixels[x - 1];
    for (const int shift : {16, 8, 0}) {
      const int value = static_cast<int>((pixels[x] >> shift) & 0xff);
      const int before = static_cast<int>((left >> shift) & 0xff);
      out.push_back(static_cast<unsigned char>((value - before + 256) % 256));
    }
  }
  return out;
}

TEST(PngRows, EncodedAsTheFilterDefines) {
  std::mt19937 random(7);
  std::vector<int> widths;
  for (int w = 1; w <= 40; ++w) widths.push_back(w);
  widths.push_back(1001);
  for (const int width : widths) {
    SCOPED_TRACE(width);
    for (const bool flat : {false, true}) {
      std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width), 0xffffffffu);
      if (!flat) {
        for (auto& p : pixels) p = 0xff000000u | (random() & 0xffffffu);
      }
      // Bytes past the row stay as they were.
      std::vector<unsigned char> out(png_encoded_row_bytes(width) + 32, 0xa5);
      png_encode_row(pixels.data(), width, out.data());
      const std::vector<unsigned char> expected = sub_filtered(pixels);
      ASSERT_EQ(expected.size(), png_encoded_row_bytes(width));
      EXPECT_EQ(std::vector<unsigned char>(out.begin(), out.begin() + expected.size()), expected);
      for (std::size_t i = expected.size(); i < out.size(); ++i) ASSERT_EQ(out[i], 0xa5) << i;
    }
  }
}

TEST(PngRows, ChecksumIsZlibs) {
  std::mt19937 random(11);
  std::vector<std::size_t> sizes;
  for (std::size_t n = 0; n <= 100; ++n) sizes.push_back(n);
  for (const std::size_t n : {5520, 5551, 5552, 5553, 5583, 2 * 5552 + 31, 60001})
    sizes.push_back(n);
  for (const std::size_t size : sizes) {
    SCOPED_TRACE(size);
    // Bytes at their largest make the sums grow fastest.
    for (const bool largest : {false, true}) {
      std::vector<unsigned char> bytes(size, 0xff);
      if (!largest) {
        for (auto& b : bytes) b = static_cast<unsigned char>(random());
      }
      for (const std::uint32_t start : {1u, 0xfff0fff0u, static_cast<std::uint32_t>(random())}) {
        const std::uint32_t start_value = (start & 0xffff) % 65521 | ((start >> 16) % 65521) << 16;
        const auto whole = static_cast<std::uint32_t>(adler32_z(start_value, bytes.data(), size));
        EXPECT_EQ(rows_adler32(start_value, bytes.data(), size), whole);
        // Continued from a sum of the first part.
        const std::size_t cut = size == 0 ? 0 : random() % size;
        EXPECT_EQ(rows_adler32(rows_adler32(start_value, bytes.data(), cut), bytes.data() + cut,
                               size - cut),
                  whole);
      }
    }
  }
}

}  // namespace
}  // namespace sm
