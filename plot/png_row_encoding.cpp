#include "plot/png_row_encoding.h"

#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define SM_ROWS_SSSE3 1
#endif

namespace sm {

namespace {

// The PNG filter that takes each byte less the one a pixel before.
constexpr unsigned char kFilterSub = 1;
// Pixels read ahead: a band's rows come from memory, not the cache, and
// 4 KiB ahead hides its latency where 1 KiB did not.
constexpr std::size_t kAhead = 1024;

// Byte-wise a - b, each of the four bytes modulo 256.
std::uint32_t byte_differences(std::uint32_t a, std::uint32_t b) {
  constexpr std::uint32_t high = 0x80808080u;
  return ((a | high) - (b & ~high)) ^ ((a ^ ~b) & high);
}

// Pixels [first, n) of a row (n > first), the pixel before `first` as their
// left neighbour.
void encode_pixels(const std::uint32_t* pixels, std::size_t first, std::size_t n,
                   unsigned char* out) {
  // 0xffRRGGBB less the pixel before, byte by byte, stored as R, G, B: each
  // pixel as four bytes whose last the next overwrites, the last as three.
  std::uint32_t before = first == 0 ? 0 : pixels[first - 1];
  for (std::size_t x = first; x + 1 < n; ++x) {
    if ((x & 15) == 0 && x + kAhead < n) __builtin_prefetch(pixels + x + kAhead);
    const std::uint32_t rgb = __builtin_bswap32(byte_differences(pixels[x], before)) >> 8;
    std::memcpy(out + 3 * x, &rgb, 4);
    before = pixels[x];
  }
  const std::uint32_t last = byte_differences(pixels[n - 1], before);
  unsigned char* end = out + 3 * (n - 1);
  end[0] = static_cast<unsigned char>(last >> 16);
  end[1] = static_cast<unsigned char>(last >> 8);
  end[2] = static_cast<unsigned char>(last);
}

#if defined(SM_ROWS_SSSE3)
constexpr std::uint32_t kAdlerBase = 65521;
// The most bytes after which neither sum can have passed 32 bits (zlib's NMAX).
constexpr std::size_t kAdlerRun = 5552;

bool has_ssse3() {
  static const bool yes = __builtin_cpu_supports("ssse3");
  return yes;
}

// Four pixels a step; each step stores 16 bytes, 12 of them its own, so the
// steps end while the row has room for the 4 more. Returns the pixels done.
__attribute__((target("ssse3"))) std::size_t encode_pixels_ssse3(const std::uint32_t* pixels,
                                                                 std::size_t n,
                                                                 unsigned char* out) {
  // Each pixel's bytes B, G, R, 0xff as R, G, B.
  const __m128i order = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
  __m128i previous = _mm_setzero_si128();
  std::size_t x = 0;
  for (; x + 6 <= n; x += 4) {
    if ((x & 15) == 0 && x + kAhead < n) __builtin_prefetch(pixels + x + kAhead);
    const __m128i current = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + x));
    const __m128i before = _mm_alignr_epi8(current, previous, 12);
    const __m128i differences = _mm_sub_epi8(current, before);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3 * x), _mm_shuffle_epi8(differences, order));
    previous = current;
  }
  return x;
}

__attribute__((target("ssse3"))) std::uint32_t lanes_sum(__m128i v) {
  v = _mm_add_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)));
  v = _mm_add_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 3, 0, 1)));
  return static_cast<std::uint32_t>(_mm_cvtsi128_si32(v));
}

// Blocks of 32 bytes: over one block the first sum grows by the bytes, the
// second by 32 times the first as it stood plus each byte weighted 32 down
// to 1. The lanes' parts of a run's growth are each below the whole, which
// stays below 32 bits over kAdlerRun bytes; the rest is left to zlib.
__attribute__((target("ssse3"))) std::uint32_t adler32_ssse3(std::uint32_t adler,
                                                             const unsigned char* p,
                                                             std::size_t size) {
  std::uint32_t s1 = adler & 0xffff;
  std::uint32_t s2 = adler >> 16;
  const __m128i weights_first =
      _mm_setr_epi8(32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17);
  const __m128i weights_second =
      _mm_setr_epi8(16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1);
  const __m128i ones = _mm_set1_epi16(1);
  const __m128i zero = _mm_setzero_si128();
  while (size >= 32) {
    std::size_t blocks = std::min(size, kAdlerRun) / 32;
    size -= blocks * 32;
    __m128i before = _mm_setr_epi32(static_cast<int>(s1 * blocks), 0, 0, 0);  // first sums, x32
    __m128i first = zero;
    __m128i second = _mm_setr_epi32(static_cast<int>(s2), 0, 0, 0);
    do {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
      before = _mm_add_epi32(before, first);
      first = _mm_add_epi32(first, _mm_sad_epu8(a, zero));
      first = _mm_add_epi32(first, _mm_sad_epu8(b, zero));
      second = _mm_add_epi32(second, _mm_madd_epi16(_mm_maddubs_epi16(a, weights_first), ones));
      second = _mm_add_epi32(second, _mm_madd_epi16(_mm_maddubs_epi16(b, weights_second), ones));
      p += 32;
    } while (--blocks != 0);
    second = _mm_add_epi32(second, _mm_slli_epi32(before, 5));
    s1 = (s1 + lanes_sum(first)) % kAdlerBase;
    s2 = lanes_sum(second) % kAdlerBase;
  }
  return static_cast<std::uint32_t>(adler32_z((s2 << 16) | s1, p, size));
}
#endif

}  // namespace

std::size_t png_encoded_row_bytes(int width) { return 1 + 3 * static_cast<std::size_t>(width); }

void png_encode_row(const std::uint32_t* pixels, int width, unsigned char* out) {
  static_assert(std::endian::native == std::endian::little, "pixels are read as little-endian");
  *out++ = kFilterSub;
  if (width <= 0) return;
  const auto n = static_cast<std::size_t>(width);
  std::size_t done = 0;
#if defined(SM_ROWS_SSSE3)
  if (has_ssse3()) done = encode_pixels_ssse3(pixels, n, out);
#endif
  encode_pixels(pixels, done, n, out);
}

std::uint32_t rows_adler32(std::uint32_t adler, const unsigned char* bytes, std::size_t size) {
#if defined(SM_ROWS_SSSE3)
  if (has_ssse3()) return adler32_ssse3(adler, bytes, size);
#endif
  return static_cast<std::uint32_t>(adler32_z(adler, bytes, size));
}

}  // namespace sm
