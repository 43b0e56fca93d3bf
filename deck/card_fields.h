// The fields of one card (a data line) of a keyword deck and the numbers they
// hold, as the solver reads them: fixed-width fields in the standard layout,
// with 10-character integers (I10) or with 20-character fields (long), or
// free format, where a comma in the line separates the fields instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace sm {

enum class CardFormat : std::uint8_t { Standard, I10, Long };

// A field's width under `format`, given its standard width: I10 widens the
// 8-character integer fields to 10, long makes every field 20.
constexpr std::size_t field_width(std::size_t standard_width, CardFormat format) {
  switch (format) {
    case CardFormat::Standard:
      return standard_width;
    case CardFormat::I10:
      return standard_width == 8 ? 10 : standard_width;
    case CardFormat::Long:
      return 20;
  }
  return standard_width;
}

// Splits `line` (without its line end) into out.size() fields of the
// standard `widths`; a field past the end of the line, or past the last
// comma of a free-format line, is empty. Fields keep their blanks.
void split_card(std::string_view line, std::span<const std::uint8_t> widths, CardFormat format,
                std::span<std::string_view> out);

// A field without its leading and trailing blanks.
std::string_view trimmed(std::string_view field);

// The whole number a field holds (blank is 0), or none when it holds
// something else: a sign and decimal digits only, within 64 bits.
std::optional<std::int64_t> field_integer(std::string_view field);

// The finite real number a field holds (blank is 0), or none: decimal with
// an optional exponent, written with E or D, or as Fortran allows, with the
// letter left out before the exponent's sign ("1.5-3" is 0.0015).
std::optional<double> field_real(std::string_view field);

}  // namespace sm
