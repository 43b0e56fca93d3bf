/*
 * Turns typed text into a flat list of run numbers: "5,1-3,2" gives 5, 1, 2, 3, 2. parse_input
 * drops the spaces, cuts the text at commas and a range at its dash, and passes the pieces to
 * whole_number, which accepts non-negative whole numbers only. The first malformed piece ends the
 * call with a ValueError, so no partial list is returned.
 */
#include "inputs/run_numbers.h"

#include <fmt/format.h>

#include <charconv>
#include <string_view>

#include "base/errors.h"

namespace sm {

namespace {

constexpr std::int64_t kMaxRuns = 1000000;  // runs in one text; more is a typo

// `part` serves the message alone: an error in "3-x" quotes the whole range. An empty text, as
// left by "1,,2" or before the dash of "-5", is refused, and so is a number beyond 64 bits.
std::int64_t whole_number(std::string_view text, const std::string& part) {
  const auto blank = [](char c) {
    return c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
  };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  // std::from_chars takes no plus sign, so one is removed first.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || text.front() == '-' || ec != std::errc() ||
      end != text.data() + text.size()) {
    throw ValueError(fmt::format("invalid literal for int() with base 10: '{}'", part));
  }
  return value;
}

}  // namespace

std::vector<std::int64_t> parse_input(const std::string& typed) {
  std::string text;
  for (const char c : typed) {
    if (c != ' ') text += c;
  }
  std::vector<std::int64_t> out;
  std::size_t start = 0;
  for (;;) {
    const auto comma = text.find(',', start);
    const std::string part =
        text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    const auto dash = part.find('-');
    if (dash == std::string::npos) {
      if (static_cast<std::int64_t>(out.size()) >= kMaxRuns)
        throw ValueError(fmt::format("More than {} runs were typed.", kMaxRuns));
      out.push_back(whole_number(part, part));
    } else {
      if (part.find('-', dash + 1) != std::string::npos) {
        throw ValueError(fmt::format("A range has one \"-\": '{}'", part));
      }
      const std::int64_t first = whole_number(std::string_view(part).substr(0, dash), part);
      const std::int64_t last = whole_number(std::string_view(part).substr(dash + 1), part);
      // A descending range such as "10-3" adds nothing and raises no error. With the list still
      // empty, "1-1000000" differs by 999999 and just fits.
      if (first <= last) {
        // Both are non-negative, so the difference cannot overflow.
        if (last - first >= kMaxRuns - static_cast<std::int64_t>(out.size())) {
          throw ValueError(fmt::format("The range '{}' holds more than {} runs.", part, kMaxRuns));
        }
        // Stops at last without stepping past it: last may be the largest number.
        for (std::int64_t r = first;; ++r) {
          out.push_back(r);
          if (r == last) break;
        }
      }
    }
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out;
}

}  // namespace sm
