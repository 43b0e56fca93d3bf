// Decoding of value blocks into the arrays handed out (64-bit integers, doubles).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Widens reals into `out` with stores that bypass the cache, as a large copy
// does: an array far larger than the cache would only evict everything else
// and be read from memory before being overwritten. Returns false where the
// machine has no such stores.
template <typename Raw>
bool stream_reals(const unsigned char* src, std::size_t count, double* out) {
#if defined(__SSE2__)
  std::size_t i = 0;
  for (; i < count && (reinterpret_cast<std::uintptr_t>(out + i) & 15) != 0; ++i)
    out[i] = static_cast<double>(load_raw<Raw>(src + i * sizeof(Raw), false));
  if constexpr (std::is_same_v<Raw, float>) {
    for (; i + 4 <= count; i += 4) {
      const __m128 f = _mm_loadu_ps(reinterpret_cast<const float*>(src + i * 4));
      _mm_stream_pd(out + i, _mm_cvtps_pd(f));
      _mm_stream_pd(out + i + 2, _mm_cvtps_pd(_mm_movehl_ps(f, f)));
    }
  } else {
    for (; i + 2 <= count; i += 2)
      _mm_stream_pd(out + i, _mm_loadu_pd(reinterpret_cast<const double*>(src + i * 8)));
  }
  for (; i < count; ++i) out[i] = static_cast<double>(load_raw<Raw>(src + i * sizeof(Raw), false));
  return true;
#else
  (void)src, (void)count, (void)out;
  return false;
#endif
}

template <typename Raw, typename Out>
void decode_as(const unsigned char* src, std::size_t count, bool swap, Out* out, bool stream) {
  if constexpr (std::is_same_v<Out, double> &&
                (std::is_same_v<Raw, float> || std::is_same_v<Raw, double>)) {
    if (stream && !swap && stream_reals<Raw>(src, count, out)) return;
  }
  if (swap) {
    for (std::size_t i = 0; i < count; ++i) {
      const Raw v = load_raw<Raw>(src + i * sizeof(Raw), true);
      // I1 values are signed by the format: their sign extends.
      out[i] = static_cast<Out>(v);  // NOLINT(bugprone-signed-char-misuse)
    }
    return;
  }
  // Blocks of eight independent conversions, which the compiler turns into
  // vector instructions; reading a run converts millions of values.
  constexpr std::size_t kBlock = 8;
  std::size_t i = 0;
  for (; i + kBlock <= count; i += kBlock) {
    Raw v[kBlock];
    std::memcpy(v, src + i * sizeof(Raw), sizeof v);
    for (std::size_t k = 0; k < kBlock; ++k)
      out[i + k] = static_cast<Out>(v[k]);  // NOLINT(bugprone-signed-char-misuse): as above
  }
  for (; i < count; ++i) {
    const Raw v = load_raw<Raw>(src + i * sizeof(Raw), false);
    out[i] = static_cast<Out>(v);  // NOLINT(bugprone-signed-char-misuse): as above
  }
}
}  // namespace detail

// Calls f with a value-initialised Raw of the stored type of a valid numeric
// type code (not LINK); other codes call nothing.
template <typename F>
void with_stored_type(int type, F&& f) {
  switch (type) {
    case I1:
      f(std::int8_t{});
      break;
    case I2:
      f(std::int16_t{});
      break;
    case I4:
      f(std::int32_t{});
      break;
    case I8:
      f(std::int64_t{});
      break;
    case U1:
      f(std::uint8_t{});
      break;
    case U2:
      f(std::uint16_t{});
      break;
    case U4:
      f(std::uint32_t{});
      break;
    case U8:
      f(std::uint64_t{});
      break;
    case R4:
      f(float{});
      break;
    case R8:
      f(double{});
      break;
    default:
      break;
  }
}

// Decodes `count` values of a valid numeric type code (not LINK) into out[0..count).
// Out is std::int64_t, std::uint64_t or double; the caller picks the kind that
// holds the type exactly (array_kind), or a wider one when mixing types.
// `stream` asks for stores past the cache, for arrays far larger than it;
// the caller then ends with end_streaming() before the values are read.
template <typename Out>
void decode_values(const unsigned char* src, std::size_t count, int type, bool big_endian, Out* out,
                   bool stream = false) {
  const bool swap = big_endian != native_big_endian();
  with_stored_type(
      type, [&](auto raw) { detail::decode_as<decltype(raw)>(src, count, swap, out, stream); });
}

// Orders streamed stores before anything after, other threads included.
inline void end_streaming() {
#if defined(__SSE2__)
  _mm_sfence();
#endif
}

// `count` consecutive columns of a row from `column` on.
struct ColumnRun {
  std::size_t column;
  std::size_t count;
};

// A list of columns as runs of consecutive ones: a run's loads want the first
// nodes of each state, mostly, which then decode as one block.
inline std::vector<ColumnRun> column_runs(const std::vector<std::size_t>& columns) {
  std::vector<ColumnRun> runs;
  for (const std::size_t c : columns) {
    if (!runs.empty() && runs.back().column + runs.back().count == c) {
      ++runs.back().count;
    } else {
      runs.push_back({c, 1});
    }
  }
  return runs;
}

// Decodes the values of the runs' columns (each below the stored count), run
// after run, into out.
template <typename Out>
void decode_columns(const unsigned char* src, const std::vector<ColumnRun>& runs, int type,
                    bool big_endian, Out* out) {
  const bool swap = big_endian != native_big_endian();
  with_stored_type(type, [&](auto raw) {
    using Raw = decltype(raw);
    for (const ColumnRun& r : runs) {
      detail::decode_as<Raw>(src + r.column * sizeof(Raw), r.count, swap, out, false);
      out += r.count;
    }
  });
}

}  // namespace sm::lsda
