/*
 * Converts a file's bytes to UTF-8 by trying encodings in a fixed order: UTF-16 by its mark,
 * UTF-16 by its NUL bytes, UTF-8, and at last Windows-1252. The last one can decode any bytes, so
 * it has to come after the UTF-8 check, and it is the only one that sets a warning. Broken UTF-16
 * is an error and does not fall through to the next encoding.
 */
#include "formats/table_text.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "base/errors.h"
#include "base/utf8.h"

namespace sm {

namespace {

// Windows-1252's 0x80 to 0x9F (as the WHATWG encoding standard maps them:
// its five unassigned bytes to the C1 controls of the same number).
constexpr std::array<char16_t, 32> kWindows1252 = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

std::string from_windows_1252(const std::string& bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 8);
  for (const char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x80) {
      out.push_back(ch);
    } else {
      // From 0xA0 up the byte equals its code point; below that the table is used, so 0x80 takes
      // entry 0, U+20AC.
      append_utf8(out, c < 0xA0 ? kWindows1252[c - 0x80u] : char32_t{c});
    }
  }
  return out;
}

// UTF-16 from `first` (past a mark), little- or big-endian.
std::string from_utf16(const std::string& bytes, std::size_t first, bool little,
                       const std::string& path) {
  const auto broken = [&path](const std::string& why) {
    return FormatError(fmt::format("{} is UTF-16 text with {}: save it as UTF-8.", path, why));
  };
  if ((bytes.size() - first) % 2 != 0) throw broken("an odd number of bytes");
  const auto unit = [&](std::size_t at) {
    const auto a = static_cast<unsigned char>(bytes[at]);
    const auto b = static_cast<unsigned char>(bytes[at + 1]);
    // The bytes 0x41 0x00 give 0x0041 when little-endian and 0x4100 when big-endian.
    return static_cast<char32_t>(little ? (b << 8 | a) : (a << 8 | b));
  };
  std::string out;
  out.reserve((bytes.size() - first) / 2);
  for (std::size_t at = first; at < bytes.size(); at += 2) {
    char32_t cp = unit(at);
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      // A high surrogate needs its partner too, so four bytes must remain from `at`; this also
      // keeps unit(at + 2) within the text.
      if (at + 4 > bytes.size()) throw broken("a surrogate pair cut at its end");
      const char32_t low = unit(at + 2);
      if (low < 0xDC00 || low > 0xDFFF)
        throw broken(fmt::format("an unpaired surrogate at byte {}", at));
      // Each half carries ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = U+1F600.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
      // Together with the loop's own step this passes over both halves.
      at += 2;
    } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
      throw broken(fmt::format("an unpaired surrogate at byte {}", at));
    }
    append_utf8(out, cp);
  }
  return out;
}

bool starts_with(const std::string& bytes, std::string_view prefix) {
  // compare shortens its range to the text, so input shorter than the prefix simply does not
  // match.
  return bytes.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

TableText decode_table_text(std::string bytes, const std::string& path) {
  if (starts_with(bytes, "\xFF\xFE")) return {from_utf16(bytes, 2, true, path), std::nullopt};
  if (starts_with(bytes, "\xFE\xFF")) return {from_utf16(bytes, 2, false, path), std::nullopt};
  // Text files hold no NUL: alternating ones are UTF-16 that lost its mark.
  if (bytes.size() >= 2 && bytes.find('\0') != std::string::npos) {
    // A first character below U+0100 shows the byte order by which of its two bytes is NUL; when
    // neither pattern fits, the UTF-8 check decides.
    if (bytes[0] != '\0' && bytes[1] == '\0') return {from_utf16(bytes, 0, true, path), {}};
    if (bytes[0] == '\0' && bytes[1] != '\0') return {from_utf16(bytes, 0, false, path), {}};
  }
  // Left in place, the mark would become part of the first column's name.
  if (starts_with(bytes, "\xEF\xBB\xBF")) bytes.erase(0, 3);
  if (is_valid_utf8(bytes)) return {std::move(bytes), std::nullopt};
  return {from_windows_1252(bytes),
          fmt::format("{} is not UTF-8 text: it was read as Windows-1252, as spreadsheet "
                      "programs on Windows save CSV files",
                      path)};
}

}  // namespace sm
