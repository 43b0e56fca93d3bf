// UTF-8 checks for names and texts read from files, and texts from files as
// messages show them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace sm {

bool is_valid_utf8(std::string_view bytes);

// The bytes as UTF-8 text: unchanged when valid, else read as Latin-1.
std::string to_display_text(std::string_view bytes);

// Code points a text from a file keeps in a message: a header of megabytes
// must not become a line of megabytes.
inline constexpr std::size_t kMessageChars = 80;

// Text from a file as a message shows it: UTF-8 as it is, other bytes as
// "\xNN", control characters as "\n", "\t", "\0" and the like (a NUL would
// end the message), cut after `max_chars` code points with "…".
std::string message_text(std::string_view text, std::size_t max_chars = kMessageChars);

// Appends the UTF-8 bytes of a code point (at most U+10FFFF; surrogates are
// the caller's to avoid).
void append_utf8(std::string& out, char32_t code_point);

}  // namespace sm
