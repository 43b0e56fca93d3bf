// The forms the command line prints results in, one list for every
// subcommand: its names as typed, the form as an enumeration inside.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sm::cli {

enum class OutputFormat { Table, Csv, Json };

// "table", "csv", "json", in the order the help lists them.
const std::vector<std::string>& output_format_names();
std::optional<OutputFormat> output_format_from(std::string_view name);

}  // namespace sm::cli
