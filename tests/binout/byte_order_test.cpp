#include "binout/byte_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>

namespace sm::lsda {
namespace {

// Every width in both byte orders against the value worked out digit by
// digit in base 256, sign taken from the top bit.
TEST(ByteOrder, LoadsEveryWidthInBothOrders) {
  std::mt19937_64 random(7);
  for (int width = 1; width <= 8; ++width) {
    for (const bool big : {false, true}) {
      for (int trial = 0; trial < 200; ++trial) {
        unsigned char bytes[8];
        for (unsigned char& b : bytes) b = static_cast<unsigned char>(random());
        if (trial == 0) std::fill(bytes, bytes + 8, 0xff);  // -1
        if (trial == 1) std::fill(bytes, bytes + 8, 0x00);
        std::uint64_t magnitude = 0;
        for (int k = 0; k < width; ++k) {
          const unsigned char digit = big ? bytes[k] : bytes[width - 1 - k];
          magnitude = magnitude * 256 + digit;
        }
        const std::uint64_t unsigned_value = magnitude;
        const unsigned char top = big ? bytes[0] : bytes[width - 1];
        // Eight bytes wrap exactly onto two's complement; fewer subtract 256^width.
        std::int64_t full = static_cast<std::int64_t>(magnitude);
        if (width < 8 && (top & 0x80) != 0) full -= std::int64_t{1} << (8 * width);
        SCOPED_TRACE(testing::Message() << "width " << width << (big ? " big" : " little"));
        EXPECT_EQ(load_uint(bytes, width, big), unsigned_value);
        EXPECT_EQ(load_int(bytes, width, big), full);
        unsigned char back[8] = {};
        store_uint(back, unsigned_value, width, big);
        EXPECT_EQ(load_uint(back, width, big), unsigned_value);
      }
    }
  }
}

}  // namespace
}  // namespace sm::lsda
