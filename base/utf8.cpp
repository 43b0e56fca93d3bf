/*
 * Walks bytes one UTF-8 sequence at a time and turns code points back into bytes. The validity
 * check and the message text share one decoder, whose length of 0 marks a bad byte: the check
 * stops there, while the message escapes it and goes on.
 */
#include "base/utf8.h"

#include <fmt/format.h>

namespace sm {

namespace {

// The length of the valid UTF-8 sequence at p (1 to 4), or 0 when the bytes
// there are none.
std::size_t sequence_length(const unsigned char* p, const unsigned char* end) {
  const unsigned char c = *p;
  if (c < 0x80) return 1;
  int extra = 0;
  // The smallest code point that needs this length. A smaller one is an overlong form: E0 80 80
  // decodes to 0, below 0x800, and is refused.
  unsigned min = 0;
  unsigned cp = 0;
  if (c >= 0xC2 && c <= 0xDF) {
    extra = 1;
    cp = c & 0x1Fu;
    min = 0x80;
  } else if (c >= 0xE0 && c <= 0xEF) {
    extra = 2;
    cp = c & 0x0Fu;
    min = 0x800;
  } else if (c >= 0xF0 && c <= 0xF4) {
    extra = 3;
    cp = c & 0x07u;
    min = 0x10000;
  } else {
    return 0;
  }
  // The lead byte counts in end - p, so a sequence cut off by the end stops here before p[i] reads
  // past it.
  if (end - p <= extra) return 0;
  for (int i = 1; i <= extra; ++i) {
    if ((p[i] & 0xC0u) != 0x80u) return 0;
    // E2 82 AC goes from 0x2 to 0x82 to 0x20AC, six bits a byte.
    cp = (cp << 6) | (p[i] & 0x3Fu);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return static_cast<std::size_t>(extra) + 1;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* end = p + bytes.size();
  while (p < end) {
    const std::size_t n = sequence_length(p, end);
    if (n == 0) return false;
    p += n;
  }
  return true;
}

std::string to_display_text(std::string_view bytes) {
  if (is_valid_utf8(bytes)) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size() * 2);
  // Without the cast to unsigned, a negative char would become a huge code point.
  for (const char ch : bytes) append_utf8(out, static_cast<unsigned char>(ch));
  return out;
}

void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::string message_text(std::string_view text, std::size_t max_chars) {
  std::string out;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  for (std::size_t shown = 0; p < end; ++shown) {
    // Tested only while bytes remain, so a text of exactly max_chars gets no "…". An escape counts
    // as one, though it prints up to four characters.
    if (shown == max_chars) {
      out += "…";
      break;
    }
    const std::size_t n = sequence_length(p, end);
    if (n == 0) {
      out += fmt::format("\\x{:02X}", *p);
      // Only the bad byte is skipped, so valid text right after it is still shown.
      ++p;
      continue;
    }
    if (n == 1 && (*p < 0x20 || *p == 0x7F)) {
      switch (*p) {
        case '\n':
          out += "\\n";
          break;
        case '\r':
          out += "\\r";
          break;
        case '\t':
          out += "\\t";
          break;
        case '\0':
          out += "\\0";
          break;
        default:
          out += fmt::format("\\x{:02X}", *p);
      }
    } else {
      out.append(reinterpret_cast<const char*>(p), n);
    }
    p += n;
  }
  return out;
}

}  // namespace sm
