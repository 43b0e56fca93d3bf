#include "plot/band_canvas.h"

#include <sys/mman.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstdint>

namespace sm {

namespace {

// Huge pages make committing a band a few dozen faults instead of thousands.
constexpr std::size_t kHugePage = std::size_t{2} << 20;

// White (0xffffffff) over [begin, end), with stores past the cache: a band
// is far larger than the cache, and most of it is only read back once
// written out.
void fill_white(unsigned char* begin, unsigned char* end) {
#if defined(__SSE2__)
  while (begin < end && (reinterpret_cast<std::uintptr_t>(begin) & 15) != 0) *begin++ = 0xff;
  const __m128i white = _mm_set1_epi32(-1);
  for (; end - begin >= 64; begin += 64) {
    _mm_stream_si128(reinterpret_cast<__m128i*>(begin), white);
    _mm_stream_si128(reinterpret_cast<__m128i*>(begin + 16), white);
    _mm_stream_si128(reinterpret_cast<__m128i*>(begin + 32), white);
    _mm_stream_si128(reinterpret_cast<__m128i*>(begin + 48), white);
  }
  _mm_sfence();
#endif
  std::fill(begin, end, static_cast<unsigned char>(0xff));
}

}  // namespace

BandCanvas::BandCanvas(int width, int height) {
  if (width <= 0 || height <= 0) return;
  bytes_per_line_ = static_cast<std::size_t>(width) * 4;
  size_ = bytes_per_line_ * static_cast<std::size_t>(height);
  // Reserved, not committed: pages come into being as a band is drawn.
  void* p = mmap(nullptr, size_, PROT_READ | PROT_WRITE,
                 MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (p == MAP_FAILED) return;
  bytes_ = static_cast<unsigned char*>(p);
  madvise(bytes_, size_, MADV_HUGEPAGE);  // only a hint: the canvas works without
  image_ =
      QImage(bytes_, width, height, static_cast<qsizetype>(bytes_per_line_), QImage::Format_RGB32);
}

BandCanvas::~BandCanvas() {
  image_ = QImage();
  if (bytes_ != nullptr) munmap(bytes_, size_);
}

QImage BandCanvas::white_rows(int top, int rows) {
  const std::size_t begin = static_cast<std::size_t>(top) * bytes_per_line_;
  const std::size_t end = begin + static_cast<std::size_t>(rows) * bytes_per_line_;
  if (bytes_ == nullptr) return {};
  // Fresh pages of the canvas, huge where the system allows: one fault and
  // one clearing per 2 MiB. A memory mapped under each band instead would
  // save the clearing but fault on every small page, and on virtual machines
  // that shadow the page tables those faults cost many times the clearing.
  fill_white(bytes_ + begin, bytes_ + end);
  return this->rows(top, rows);
}

QImage BandCanvas::rows(int top, int rows) {
  return QImage(bytes_ + static_cast<std::size_t>(top) * bytes_per_line_, image_.width(), rows,
                static_cast<qsizetype>(bytes_per_line_), QImage::Format_RGB32);
}

void BandCanvas::release(int top, int rows) {
  // Whole huge pages around the rows: their other rows belong to a band that
  // is written already or to the next one, which is filled before drawing.
  const auto base = reinterpret_cast<std::uintptr_t>(bytes_);
  const std::uintptr_t first = base + static_cast<std::size_t>(top) * bytes_per_line_;
  const std::uintptr_t last = first + static_cast<std::size_t>(rows) * bytes_per_line_;
  const std::uintptr_t begin = std::max(base, first / kHugePage * kHugePage);
  const std::uintptr_t end = std::min(base + size_, (last + kHugePage - 1) / kHugePage * kHugePage);
  // Pages are found by address arithmetic: the pointer is made from it.
  if (end > begin)
    madvise(reinterpret_cast<void*>(begin),  // NOLINT(performance-no-int-to-ptr)
            end - begin, MADV_DONTNEED);
}

}  // namespace sm
