/*
 * Splits a keyword line into its name, its format mark and the settings of *KEYWORD, then settles
 * which card format applies. What the line does not mention stays an empty optional, so a caller
 * can tell "not said" from "switched off".
 */
#include "deck/keyword_line.h"

#include <cctype>

namespace sm {

namespace {

std::optional<CardFormat> format_mark(char c) {
  switch (c) {
    case '+':
      return CardFormat::Long;
    case '-':
      return CardFormat::Standard;
    case '%':
      return CardFormat::I10;
    default:
      return std::nullopt;
  }
}

std::string upper(std::string_view text) {
  std::string out(text);
  // The cast matters: toupper is undefined for a negative char, which a byte above 127 can be.
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

bool is_space(char c) { return c == ' ' || c == '\t'; }

}  // namespace

KeywordLine parse_keyword_line(std::string_view line) {
  // Drops the "*" without looking at it; the line must not be empty.
  line.remove_prefix(1);
  std::size_t end = 0;
  while (end < line.size() && !is_space(line[end])) ++end;
  KeywordLine k;
  std::string_view name = line.substr(0, end);
  // A mark may touch the name: "*NODE+" gives NODE and Long.
  if (!name.empty() && format_mark(name.back())) {
    k.format = format_mark(name.back());
    name.remove_suffix(1);
  }
  k.name = upper(name);
  for (std::size_t at = end; at < line.size();) {
    while (at < line.size() && is_space(line[at])) ++at;
    std::size_t stop = at;
    while (stop < line.size() && !is_space(line[stop])) ++stop;
    const std::string word = upper(line.substr(at, stop - at));
    at = stop;
    if (word.empty()) continue;
    // The first mark wins; in "*NODE+ -" the second is ignored.
    if (word.size() == 1 && !k.format && format_mark(word[0])) {
      k.format = format_mark(word[0]);
    } else if (word.starts_with("$")) {
      break;  // a comment after the keyword
    } else if (k.name == "KEYWORD" && word.starts_with("LONG=")) {
      k.long_format = word == "LONG=Y";
    } else if (k.name == "KEYWORD" && word.starts_with("I10=")) {
      k.i10 = word == "I10=Y";
    }
  }
  return k;
}

CardFormat keyword_format(const KeywordLine& keyword, bool long_format, bool i10) {
  // The keyword's own mark beats the file's settings, and long beats I10 when both are on.
  if (keyword.format) return *keyword.format;
  if (long_format) return CardFormat::Long;
  return i10 ? CardFormat::I10 : CardFormat::Standard;
}

}  // namespace sm
