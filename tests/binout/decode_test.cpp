// Decoding reals into doubles, through the cache and past it: the same bits
// for every count, alignment of the destination and byte order.
#include "binout/decode.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace sm::lsda {
namespace {

// Little- or big-endian bytes of each value, written byte by byte.
template <typename Raw, typename Bits>
std::vector<unsigned char> encode(const std::vector<Raw>& values, bool big) {
  std::vector<unsigned char> out;
  for (const Raw v : values) {
    const auto bits = std::bit_cast<Bits>(v);
    for (std::size_t k = 0; k < sizeof(Raw); ++k) {
      const std::size_t shift = 8 * (big ? sizeof(Raw) - 1 - k : k);
      out.push_back(static_cast<unsigned char>(bits >> shift));
    }
  }
  return out;
}

template <typename Raw>
std::vector<Raw> awkward_values(std::size_t n) {
  std::mt19937 random(11);
  std::uniform_real_distribution<Raw> any(-1e3, 1e3);
  std::vector<Raw> v = {Raw(-0.0), std::numeric_limits<Raw>::infinity(),
                        std::numeric_limits<Raw>::denorm_min(), std::numeric_limits<Raw>::max(),
                        std::numeric_limits<Raw>::quiet_NaN()};
  while (v.size() < n) v.push_back(any(random));
  v.resize(n);
  return v;
}

template <typename Raw, typename Bits>
void check_every_layout(int type) {
  for (const bool big : {false, true}) {
    for (const bool stream : {false, true}) {
      for (std::size_t count = 0; count <= 19; ++count) {
        for (std::size_t offset = 0; offset < 3; ++offset) {  // 8-byte steps off alignment
          SCOPED_TRACE(testing::Message() << "type " << type << (big ? " big" : " little")
                                          << (stream ? " streamed" : " cached") << " count "
                                          << count << " offset " << offset);
          const std::vector<Raw> values = awkward_values<Raw>(count);
          const std::vector<unsigned char> bytes = encode<Raw, Bits>(values, big);
          std::vector<double> out(count + 4, 7.0);
          decode_values(bytes.data(), count, type, big, out.data() + offset, stream);
          end_streaming();
          for (std::size_t i = 0; i < out.size(); ++i) {
            const bool inside = i >= offset && i < offset + count;
            const double want = inside ? static_cast<double>(values[i - offset]) : 7.0;
            if (std::isnan(want)) {
              EXPECT_TRUE(std::isnan(out[i])) << i;
            } else {
              EXPECT_EQ(std::bit_cast<std::uint64_t>(out[i]), std::bit_cast<std::uint64_t>(want))
                  << i;
            }
          }
        }
      }
    }
  }
}

TEST(Decode, RealsWidenAlikeThroughOrPastTheCache) {
  check_every_layout<float, std::uint32_t>(R4);
  check_every_layout<double, std::uint64_t>(R8);
}

}  // namespace
}  // namespace sm::lsda
