// UTF-8 checks for names and texts read from files.
#pragma once

#include <string>
#include <string_view>

namespace sm {

bool is_valid_utf8(std::string_view bytes);

// The bytes as UTF-8 text: unchanged when valid, else read as Latin-1.
std::string to_display_text(std::string_view bytes);

}  // namespace sm
