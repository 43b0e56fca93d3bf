// Lists in messages that stay one readable line however long they are: a
// warning about a million rows names the first few and counts the rest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sm {

// Items listed in one line before the rest are counted.
inline constexpr std::size_t kListedItems = 3;

// "13, 14, 15, … (999,985 more)": the first `shown` items, then the count of the others.
std::string short_list(const std::vector<std::string>& items, std::size_t shown = kListedItems);
std::string short_list(const std::vector<std::int64_t>& numbers, std::size_t shown = kListedItems);

// A count with its thousands grouped by commas ("999,988"), whatever the locale.
std::string count_text(std::size_t count);

}  // namespace sm
