/*
 * Writes single JSON values to a stream, leaving braces, commas and keys to the caller. Text
 * passes through to_display_text before it is escaped, and finite doubles go through write_real.
 */
#include "formats/json_writer.h"

#include <fmt/format.h>

#include <cmath>

#include "base/utf8.h"

namespace sm {

void write_json_string(std::ostream& out, std::string_view text) {
  const std::string utf8 = to_display_text(text);
  out << '"';
  for (const char c : utf8) {
    switch (c) {
      case '"':
        out << "\\\"";
        break;
      case '\\':
        out << "\\\\";
        break;
      case '\n':
        out << "\\n";
        break;
      case '\r':
        out << "\\r";
        break;
      case '\t':
        out << "\\t";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          out << fmt::format("\\u{:04x}", static_cast<unsigned>(c));
        } else {
          out << c;
        }
    }
  }
  out << '"';
}

// Seventeen digits identify any double, at the price of 0.1 appearing as 0.10000000000000001.
void write_real(std::ostream& out, double value) { out << fmt::format("{:.17g}", value); }

void write_json_number(std::ostream& out, double value) {
  if (!std::isfinite(value)) {
    out << "null";
    return;
  }
  write_real(out, value);
}

void write_json_number(std::ostream& out, std::int64_t value) { out << value; }
void write_json_number(std::ostream& out, std::uint64_t value) { out << value; }

}  // namespace sm
