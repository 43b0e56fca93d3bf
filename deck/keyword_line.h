// A keyword line of a deck ("*ELEMENT_SHELL_THICKNESS", "*NODE +",
// "*KEYWORD LONG=Y"): its name and the card format it asks for.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "deck/card_fields.h"

namespace sm {

struct KeywordLine {
  std::string name;                  // upper case, without the "*": "ELEMENT_SHELL_THICKNESS"
  std::optional<CardFormat> format;  // this keyword's own: "+" long, "-" standard, "%" I10
  // *KEYWORD's settings for what follows: LONG=Y or LONG=S, I10=Y or I10=N.
  std::optional<bool> long_format, i10;
};

// `line` starts with "*".
KeywordLine parse_keyword_line(std::string_view line);

// The format the cards of `keyword` are read in, in a file whose *KEYWORD
// settings so far are `long_format` and `i10`.
CardFormat keyword_format(const KeywordLine& keyword, bool long_format, bool i10);

}  // namespace sm
