// Minimal JSON output: the command line's --json forms and the result JSON.
#pragma once

#include <cstdint>
#include <ostream>
#include <string_view>

namespace sm {

// A JSON string literal for UTF-8 text (other bytes read as Latin-1).
void write_json_string(std::ostream& out, std::string_view text);
// Numbers so that they read back to the same double; null where JSON has no number.
void write_json_number(std::ostream& out, double value);
void write_json_number(std::ostream& out, std::int64_t value);
void write_json_number(std::ostream& out, std::uint64_t value);

// Plain-text form of a real: 17 significant digits.
void write_real(std::ostream& out, double value);

}  // namespace sm
