// Decoding reals into doubles, through the cache and past it: the same bits
// for every count, alignment of the destination and byte order; and picking
// columns out of a row.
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
    // The bit pattern becomes an unsigned integer first, so the shifts below give the same bytes
    // whatever the byte order of the machine running the test.
    const auto bits = std::bit_cast<Bits>(v);
    for (std::size_t k = 0; k < sizeof(Raw); ++k) {
      // Byte k takes the k-th lowest eight bits for little-endian and counts from the top for
      // big-endian. The float 1.0 is 0x3F800000: big starts with shift 24 and gives 3F 80 00 00,
      // little starts with shift 0 and gives 00 00 80 3F.
      const std::size_t shift = 8 * (big ? sizeof(Raw) - 1 - k : k);
      out.push_back(static_cast<unsigned char>(bits >> shift));
    }
  }
  return out;
}

template <typename Raw>
std::vector<Raw> awkward_values(std::size_t n) {
  // The fixed seed gives the same values on each run, so a failing count or column can be
  // reproduced.
  std::mt19937 random(11);
  std::uniform_real_distribution<Raw> any(-1e3, 1e3);
  std::vector<Raw> v = {Raw(-0.0), std::numeric_limits<Raw>::infinity(),
                        std::numeric_limits<Raw>::denorm_min(), std::numeric_limits<Raw>::max(),
                        std::numeric_limits<Raw>::quiet_NaN()};
  while (v.size() < n) v.push_back(any(random));
  // Cuts the list when n is below the five special values: n = 3 leaves -0.0, infinity and the
  // smallest denormal. From n = 5 on, the special values are all present.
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
          // The four spare slots hold 7.0 as guards around the decoded values. With count 5 and
          // offset 2 there are 9 slots: 2 to 6 receive values, while 0, 1, 7 and 8 must still read
          // 7.0.
          std::vector<double> out(count + 4, 7.0);
          decode_values(bytes.data(), count, type, big, out.data() + offset, stream);
          // Called before the results are read back, after cached decodes as well as streamed
          // ones.
          end_streaming();
          for (std::size_t i = 0; i < out.size(); ++i) {
            const bool inside = i >= offset && i < offset + count;
            const double want = inside ? static_cast<double>(values[i - offset]) : 7.0;
            // NaN is unequal to itself and its payload may change in widening, so the test asks
            // just for some NaN.
            if (std::isnan(want)) {
              EXPECT_TRUE(std::isnan(out[i])) << i;
            } else {
              // Comparing bits tells -0.0 from 0.0, which compare equal as doubles.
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

// Columns come in runs, scattered, out of order and twice; each is checked
// against the value at its own position.
TEST(Decode, ColumnsPickTheirPositionsWhateverTheirRuns) {
  // The lists cover no columns, one column, long unbroken stretches, the last column (19) and
  // steps of two. In the fifth, 2 comes twice in a row, so the second 2 does not continue the
  // first.
  const std::vector<std::vector<std::size_t>> cases = {{},
                                                       {0},
                                                       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
                                                       {5, 6, 7, 8, 9, 10, 11, 12, 13, 19},
                                                       {3, 4, 5, 9, 10, 2, 2, 7, 8},
                                                       {19, 0, 18, 1},
                                                       {1, 3, 5, 7, 9, 11}};
  // Twenty values make 19 the highest valid column. Columns 0 to 4 hold the special values, so low
  // columns also test -0.0, infinity and NaN.
  const std::vector<float> values = awkward_values<float>(20);
  const std::vector<double> wide = awkward_values<double>(20);
  for (const bool big : {false, true}) {
    const std::vector<unsigned char> floats = encode<float, std::uint32_t>(values, big);
    const std::vector<unsigned char> doubles = encode<double, std::uint64_t>(wide, big);
    for (const auto& columns : cases) {
      SCOPED_TRACE(testing::Message()
                   << (big ? "big" : "little") << ", " << columns.size() << " columns");
      // One guard slot follows the results. For the empty list it is the whole vector, and it must
      // stay 7.0.
      std::vector<double> out(columns.size() + 1, 7.0);
      std::vector<double> out_wide(columns.size() + 1, 7.0);
      // The same runs serve 4-byte and 8-byte reals, so they have to count columns, not bytes.
      const std::vector<ColumnRun> runs = column_runs(columns);
      decode_columns(floats.data(), runs, R4, big, out.data());
      decode_columns(doubles.data(), runs, R8, big, out_wide.data());
      for (std::size_t j = 0; j < columns.size(); ++j) {
        const auto same = [](double got, double want) {
          return std::isnan(want)
                     ? std::isnan(got)
                     : std::bit_cast<std::uint64_t>(got) == std::bit_cast<std::uint64_t>(want);
        };
        // Results stand in the order asked for, not in row order: for {19, 0, 18, 1}, slot 0 must
        // hold value 19 of the row.
        EXPECT_TRUE(same(out[j], static_cast<double>(values[columns[j]]))) << j;
        EXPECT_TRUE(same(out_wide[j], wide[columns[j]])) << j;
      }
      EXPECT_EQ(out.back(), 7.0);
      EXPECT_EQ(out_wide.back(), 7.0);
    }
  }
}

}  // namespace
}  // namespace sm::lsda
