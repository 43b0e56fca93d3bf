/*
 * Lets a command take an indicator by its key and turns the choice back into the name that results
 * carry. The choice stays optional, so leaving out --indicator remains distinct from choosing one.
 */
#include "cli/indicator_option.h"

#include <vector>

namespace sm::cli {

void add_indicator_choice(CLI::App& c, std::optional<IndicatorKind>& indicator,
                          const std::string& help) {
  std::vector<std::string> keys;
  for (const IndicatorInfo& i : indicator_table()) keys.emplace_back(i.key);
  // The keys offered come from the same table the lookup uses, and IsMember rejects others before
  // the lookup's result is dereferenced.
  c.add_option_function<std::string>(
       "--indicator",
       [&indicator](const std::string& key) { indicator = indicator_by_key(key)->kind; }, help)
      ->check(CLI::IsMember(keys));
}

std::optional<std::string> indicator_name(const std::optional<IndicatorKind>& indicator) {
  if (!indicator) return std::nullopt;
  return std::string(indicator_info(*indicator).name);
}

}  // namespace sm::cli
