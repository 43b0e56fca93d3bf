/*
 * Checks how typed text becomes a list of run numbers: commas separate items, a range includes
 * both ends, and malformed or oversized input throws ValueError.
 */
#include "inputs/run_numbers.h"

#include <gtest/gtest.h>

#include "base/errors.h"

namespace sm {
namespace {

TEST(RunNumbers, TypedExamples) {
  using V = std::vector<std::int64_t>;
  EXPECT_EQ(parse_input("1"), V{1});
  EXPECT_EQ(parse_input("1,4,5"), (V{1, 4, 5}));
  EXPECT_EQ(parse_input("3-10"), (V{3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(parse_input("1, 2 - 4 ,7"), (V{1, 2, 3, 4, 7}));
  // Typed order and duplicates are kept: 2 appears from the range and again by itself.
  EXPECT_EQ(parse_input("5,1-3,2"), (V{5, 1, 2, 3, 2}));
  EXPECT_EQ(parse_input("7-5"), V{});
  EXPECT_EQ(parse_input("+3"), V{3});
  // The last entry asks for 1,200,000 runs in two ranges, so the limit covers the whole list.
  for (const char* bad : {"", "1,,2", "2.5", "-3", "3-", "1-2-3", "a", "1,", "1-99999999999",
                          "0-9223372036854775807", "9223372036854775808", "1-600000,1-600000"}) {
    EXPECT_THROW(parse_input(bad), ValueError) << bad;
  }
  // Ranges ending at the largest number stop there.
  EXPECT_EQ(parse_input("9223372036854775806-9223372036854775807"),
            (V{9223372036854775806, 9223372036854775807}));
  EXPECT_EQ(parse_input("9223372036854775807-9223372036854775807"), V{9223372036854775807});
  EXPECT_EQ(parse_input("1-1000000").size(), 1000000u);
}

}  // namespace
}  // namespace sm
