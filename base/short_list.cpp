/*
 * Shortens a list to its first items and a count of the rest; the number overload converts only
 * the items shown and joins them through the string one.
 */
#include "base/short_list.h"

#include <algorithm>

namespace sm {

std::string count_text(std::size_t count) {
  std::string digits = std::to_string(count);
  // Working from the right keeps the positions still to come valid: 1234567 becomes 1234,567, then
  // 1,234,567.
  for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
  return digits;
}

std::string short_list(const std::vector<std::string>& items, std::size_t shown) {
  std::string out;
  for (std::size_t i = 0; i < items.size() && i < shown; ++i)
    out += (i == 0 ? "" : ", ") + items[i];
  if (items.size() > shown) out += ", … (" + count_text(items.size() - shown) + " more)";
  return out;
}

std::string short_list(const std::vector<std::int64_t>& numbers, std::size_t shown) {
  std::vector<std::string> items;
  items.reserve(std::min(numbers.size(), shown));
  for (std::size_t i = 0; i < numbers.size() && i < shown; ++i)
    items.push_back(std::to_string(numbers[i]));
  // items holds at most `shown` entries, so this call adds no tail; the next line counts the rest
  // from numbers.
  std::string out = short_list(items, shown);
  if (numbers.size() > shown) out += ", … (" + count_text(numbers.size() - shown) + " more)";
  return out;
}

}  // namespace sm
