// Decoding of value blocks into the arrays handed out (64-bit integers, doubles).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "binout/byte_order.h"
#include "binout/lsda_types.h"

namespace sm::lsda {

namespace detail {
template <typename Raw>
Raw load_raw(const unsigned char* p, bool swap) {
  Raw v;
  if (!swap) {
    std::memcpy(&v, p, sizeof(Raw));
  } else {
    unsigned char b[sizeof(Raw)];
    for (std::size_t i = 0; i < sizeof(Raw); ++i) b[i] = p[sizeof(Raw) - 1 - i];
    std::memcpy(&v, b, sizeof(Raw));
  }
  return v;
}

template <typename Raw, typename Out>
void decode_as(const unsigned char* src, std::size_t count, bool swap, Out* out) {
  for (std::size_t i = 0; i < count; ++i) {
    out[i] = static_cast<Out>(load_raw<Raw>(src + i * sizeof(Raw), swap));
  }
}
}  // namespace detail

// Decodes `count` values of a valid numeric type code (not LINK) into out[0..count).
// Out is std::int64_t, std::uint64_t or double; the caller picks the kind that
// holds the type exactly (array_kind), or a wider one when mixing types.
template <typename Out>
void decode_values(const unsigned char* src, std::size_t count, int type, bool big_endian,
                   Out* out) {
  const bool swap = big_endian != native_big_endian();
  switch (type) {
    case I1:
      detail::decode_as<std::int8_t>(src, count, swap, out);
      break;
    case I2:
      detail::decode_as<std::int16_t>(src, count, swap, out);
      break;
    case I4:
      detail::decode_as<std::int32_t>(src, count, swap, out);
      break;
    case I8:
      detail::decode_as<std::int64_t>(src, count, swap, out);
      break;
    case U1:
      detail::decode_as<std::uint8_t>(src, count, swap, out);
      break;
    case U2:
      detail::decode_as<std::uint16_t>(src, count, swap, out);
      break;
    case U4:
      detail::decode_as<std::uint32_t>(src, count, swap, out);
      break;
    case U8:
      detail::decode_as<std::uint64_t>(src, count, swap, out);
      break;
    case R4:
      detail::decode_as<float>(src, count, swap, out);
      break;
    case R8:
      detail::decode_as<double>(src, count, swap, out);
      break;
    default:
      break;
  }
}

}  // namespace sm::lsda
