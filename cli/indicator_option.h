// "--indicator KEY" of the commands that read results back (compare,
// predict, suggest): which indicator's results to take where a file holds
// several (evaluate --indicator all).
#pragma once

#include <CLI/CLI.hpp>
#include <optional>
#include <string>

#include "indicators/indicator_table.h"

namespace sm::cli {

void add_indicator_choice(CLI::App& command, std::optional<IndicatorKind>& indicator,
                          const std::string& help);

// The name results carry for it ("Nearest Node Global"); none when not chosen.
std::optional<std::string> indicator_name(const std::optional<IndicatorKind>& indicator);

}  // namespace sm::cli
