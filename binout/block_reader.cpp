#include "binout/block_reader.h"

#include <algorithm>

#include "binout/decode.h"
#include "binout/diskfile.h"
#include "binout/symbol.h"

namespace sm::lsda {

namespace {

// Gaps up to this many bytes are read along rather than skipped with a new read.
constexpr std::uint64_t kMergeGap = 16 * 1024;

std::uint64_t first_byte(const Symbol* e) { return e->offset + e->data_header_size(); }

std::uint64_t byte_count(const Symbol* e) {
  return e->length * static_cast<std::uint64_t>(element_size(static_cast<int>(e->type)));
}

}  // namespace

void BlockReader::add(const Symbol* entry) {
  entry->check_numeric();
  entries_.push_back(entry);
}

void BlockReader::load() {
  std::vector<const Symbol*> sorted = entries_;
  std::sort(sorted.begin(), sorted.end(), [](const Symbol* a, const Symbol* b) {
    return a->file != b->file ? a->file < b->file : a->offset < b->offset;
  });
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  // Spans of nearby values, each read once.
  struct Span {
    const Diskfile* file;
    std::uint64_t begin, end;
    std::size_t first, last;  // entries [first, last) of `sorted`
  };
  std::vector<Span> spans;
  std::uint64_t total = 0;
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    const Symbol* e = sorted[i];
    const std::uint64_t b = e->offset;  // the record's header is read and checked too
    const std::uint64_t end = first_byte(e) + byte_count(e);
    if (!spans.empty() && spans.back().file == e->file && b <= spans.back().end + kMergeGap) {
      total += std::max(end, spans.back().end) - spans.back().end;
      spans.back().end = std::max(end, spans.back().end);
      spans.back().last = i + 1;
    } else {
      spans.push_back({e->file, b, end, i, i + 1});
      total += end - b;
    }
  }
  buffer_.resize(total);
  std::size_t at = 0;
  for (const Span& s : spans) {
    const std::size_t size = s.end - s.begin;
    s.file->read_at(s.begin, buffer_.data() + at, size);
    for (std::size_t i = s.first; i < s.last; ++i) {
      const Symbol* e = sorted[i];
      e->check_data_header(reinterpret_cast<const unsigned char*>(buffer_.data()) + at +
                           (e->offset - s.begin));
      at_[e] = at + (first_byte(e) - s.begin);
    }
    at += size;
  }
}

template <typename Out>
void BlockReader::decode(const Symbol* entry, Out* out) const {
  const auto it = at_.find(entry);
  if (it == at_.end()) {
    entry->decode_into(0, entry->length, out);
    return;
  }
  decode_values(reinterpret_cast<const unsigned char*>(buffer_.data()) + it->second, entry->length,
                static_cast<int>(entry->type), entry->file->big_endian(), out);
}

template void BlockReader::decode<std::int64_t>(const Symbol*, std::int64_t*) const;
template void BlockReader::decode<std::uint64_t>(const Symbol*, std::uint64_t*) const;
template void BlockReader::decode<double>(const Symbol*, double*) const;

}  // namespace sm::lsda
