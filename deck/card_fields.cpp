/*
 * Cuts a card into fields and turns a field into a whole or a real number. split_card gives views
 * into the caller's line, which must outlive them; field_integer and field_real trim such a view
 * themselves and return none for text they can't read whole. Blank counts as zero in both, so a
 * caller that needs a value must check for it.
 */
#include "deck/card_fields.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>

namespace sm {

namespace {

bool is_blank(char c) { return c == ' '; }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A real of the form from_chars reads whole: no leading "+".
std::optional<double> plain_real(std::string_view text) {
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars also reads "inf" and "nan", which no coordinate is.
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
    return std::nullopt;
  return value;
}

}  // namespace

void split_card(std::string_view line, std::span<const std::uint8_t> widths, CardFormat format,
                std::span<std::string_view> out) {
  // Cleared first, so that fields the line doesn't reach are empty and hold nothing from an
  // earlier card.
  std::fill(out.begin(), out.end(), std::string_view());
  if (line.find(',') != std::string_view::npos) {
    std::size_t field = 0;
    std::size_t start = 0;
    // "1,,3" gives "1", "" and "3". Text after the last field wanted is dropped.
    while (field < out.size()) {
      const std::size_t comma = line.find(',', start);
      out[field++] =
          line.substr(start, comma == std::string_view::npos ? line.npos : comma - start);
      if (comma == std::string_view::npos) break;
      start = comma + 1;
    }
    return;
  }
  std::size_t at = 0;
  // Each field starts where the widths before it end: 8, 16, 16, 16 start at 0, 8, 24 and 40. The
  // last field may be cut short by the line's end.
  for (std::size_t field = 0; field < out.size() && field < widths.size(); ++field) {
    const std::size_t width = field_width(widths[field], format);
    if (at >= line.size()) break;
    out[field] = line.substr(at, width);
    at += width;
  }
}

std::string_view trimmed(std::string_view field) {
  while (!field.empty() && is_blank(field.front())) field.remove_prefix(1);
  while (!field.empty() && is_blank(field.back())) field.remove_suffix(1);
  return field;
}

std::optional<std::int64_t> field_integer(std::string_view field) {
  std::string_view text = trimmed(field);
  if (text.empty()) return 0;
  const bool negative = text.front() == '-';
  if (text.front() == '+' || text.front() == '-') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t magnitude = 0;
  for (const char c : text) {
    if (!is_digit(c)) return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tested before multiplying, as unsigned overflow would wrap around unnoticed.
    if (magnitude > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return std::nullopt;
    magnitude = magnitude * 10 + digit;
  }
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  // The negative side reaches one further: -9223372036854775808 is taken, the same number without
  // its sign is not.
  if (magnitude > kMax + (negative ? 1 : 0)) return std::nullopt;
  if (!negative) return static_cast<std::int64_t>(magnitude);
  // The lowest value has no positive counterpart in 64 bits, so it can't be made by negation.
  return magnitude == kMax + 1 ? std::numeric_limits<std::int64_t>::min()
                               : -static_cast<std::int64_t>(magnitude);
}

std::optional<double> field_real(std::string_view field) {
  std::string_view text = trimmed(field);
  if (text.empty()) return 0.0;
  if (text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.front() == '+') return std::nullopt;
  if (const auto value = plain_real(text)) return value;
  // Fortran's forms, rewritten in a copy: "1.5D+03" and "1.5+03".
  char copy[64];
  // At most one letter is inserted, hence the one spare place.
  if (text.size() + 1 > sizeof copy) return std::nullopt;
  std::size_t n = 0;
  bool rewritten = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == 'd' || c == 'D') {
      copy[n++] = 'e';
      rewritten = true;
    } else if ((c == '+' || c == '-') && i > 0 && (is_digit(text[i - 1]) || text[i - 1] == '.') &&
               !rewritten) {
      copy[n++] = 'e';
      copy[n++] = c;
      rewritten = true;
    } else {
      copy[n++] = c;
    }
  }
  // Nothing was changed, so a second try would fail like the first.
  if (!rewritten) return std::nullopt;
  return plain_real(std::string_view(copy, n));
}

}  // namespace sm
