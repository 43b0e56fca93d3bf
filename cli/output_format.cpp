/*
 * Keeps one table of format names and their enumeration values, from which both the list for
 * option checks and the conversion are drawn, so the two accept the same names.
 */
#include "cli/output_format.h"

#include <utility>

namespace sm::cli {

namespace {

const std::pair<const char*, OutputFormat> kFormats[] = {
    {"table", OutputFormat::Table}, {"csv", OutputFormat::Csv}, {"json", OutputFormat::Json}};

}  // namespace

const std::vector<std::string>& output_format_names() {
  // Built on the first call and kept until the program ends, so callers may hold on to the
  // returned reference.
  static const std::vector<std::string> names = [] {
    std::vector<std::string> v;
    for (const auto& [name, format] : kFormats) v.emplace_back(name);
    return v;
  }();
  return names;
}

// The match is exact, case included: "csv" gives Csv, while "CSV" gives an empty optional.
std::optional<OutputFormat> output_format_from(std::string_view name) {
  for (const auto& [n, format] : kFormats)
    if (name == n) return format;
  return std::nullopt;
}

}  // namespace sm::cli
