// Encoding and decoding of the file's integer and real fields, any width and byte order.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace sm::lsda {

// The common widths in one load each: opening a file decodes three fields
// for every one of its many thousand symbols.
template <typename U>
inline U load_word(const unsigned char* p, bool big_endian) {
  U v;
  std::memcpy(&v, p, sizeof v);
  if (big_endian != (std::endian::native == std::endian::big)) {
    if constexpr (sizeof(U) == 2) v = __builtin_bswap16(v);
    if constexpr (sizeof(U) == 4) v = __builtin_bswap32(v);
    if constexpr (sizeof(U) == 8) v = __builtin_bswap64(v);
  }
  return v;
}

// Reads a signed two's-complement integer of `width` bytes (1 to 8).
inline std::int64_t load_int(const unsigned char* p, int width, bool big_endian) {
  switch (width) {
    case 1:
      return static_cast<std::int8_t>(p[0]);
    case 2:
      return static_cast<std::int16_t>(load_word<std::uint16_t>(p, big_endian));
    case 4:
      return static_cast<std::int32_t>(load_word<std::uint32_t>(p, big_endian));
    case 8:
      return static_cast<std::int64_t>(load_word<std::uint64_t>(p, big_endian));
    default:
      break;
  }
  std::uint64_t v = 0;
  if (big_endian) {
    for (int i = 0; i < width; ++i) v = (v << 8) | p[i];
  } else {
    for (int i = width - 1; i >= 0; --i) v = (v << 8) | p[i];
  }
  if (width < 8) {
    const std::uint64_t sign = std::uint64_t{1} << (8 * width - 1);
    if (v & sign) v |= ~((sign << 1) - 1);
  }
  return static_cast<std::int64_t>(v);
}

inline std::uint64_t load_uint(const unsigned char* p, int width, bool big_endian) {
  switch (width) {
    case 1:
      return p[0];
    case 2:
      return load_word<std::uint16_t>(p, big_endian);
    case 4:
      return load_word<std::uint32_t>(p, big_endian);
    case 8:
      return load_word<std::uint64_t>(p, big_endian);
    default:
      break;
  }
  std::uint64_t v = 0;
  if (big_endian) {
    for (int i = 0; i < width; ++i) v = (v << 8) | p[i];
  } else {
    for (int i = width - 1; i >= 0; --i) v = (v << 8) | p[i];
  }
  return v;
}

inline void store_uint(unsigned char* p, std::uint64_t v, int width, bool big_endian) {
  for (int i = 0; i < width; ++i) {
    const auto byte = static_cast<unsigned char>(v >> (8 * i));
    p[big_endian ? width - 1 - i : i] = byte;
  }
}

// Whether v fits a signed field of `width` bytes.
inline bool fits_signed(std::int64_t v, int width) {
  if (width >= 8) return true;
  const std::int64_t limit = std::int64_t{1} << (8 * width - 1);
  return v >= -limit && v < limit;
}

inline bool native_big_endian() {
  const std::uint16_t probe = 1;
  unsigned char first = 0;
  std::memcpy(&first, &probe, 1);
  return first == 0;
}

}  // namespace sm::lsda
