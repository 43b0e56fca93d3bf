#include "binout/block_reader.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "binout/decode.h"
#include "binout/diskfile.h"
#include "binout/share_reads.h"
#include "binout/symbol.h"

namespace sm::lsda {

namespace {

// Gaps up to this many bytes are read along rather than skipped with a new
// read: a system call costs about as much as copying this many bytes.
constexpr std::uint64_t kMergeGap = 4 * 1024;
// Spans stop growing here, so the buffer stays in the processor's cache.
constexpr std::uint64_t kMaxSpan = 256 * 1024;
// Spans announced to the system ahead of a read that had to wait for the disk.
constexpr std::size_t kHintAhead = 1024;
// Every this many spans, a read asks whether the system holds the bytes.
constexpr std::size_t kProbeEvery = 32;
// Bytes asked of a share ahead of the reader: enough to keep its request
// slots busy, little enough to stay in memory until read.
constexpr std::uint64_t kShareAhead = 16 * 1024 * 1024;

std::uint64_t first_byte(const Symbol* e) { return e->offset + e->data_header_size(); }

std::uint64_t end_byte(const Symbol* e) {
  return first_byte(e) +
         e->length * static_cast<std::uint64_t>(element_size(static_cast<int>(e->type)));
}

}  // namespace

void BlockReader::add(const Symbol* entry, void* out, const std::vector<std::size_t>* columns,
                      Kind kind) {
  entry->check_numeric();
  targets_.push_back({entry, out, columns, kind});
}

void BlockReader::add(const Symbol* entry, std::int64_t* out,
                      const std::vector<std::size_t>* columns) {
  add(entry, out, columns, Kind::Int);
}
void BlockReader::add(const Symbol* entry, std::uint64_t* out,
                      const std::vector<std::size_t>* columns) {
  add(entry, out, columns, Kind::UInt);
}
void BlockReader::add(const Symbol* entry, double* out, const std::vector<std::size_t>* columns) {
  add(entry, out, columns, Kind::Real);
}

void BlockReader::decode(const Target& t, const unsigned char* values) {
  const Symbol& e = *t.entry;
  const int type = static_cast<int>(e.type);
  const bool big = e.file->big_endian();
  const auto into = [&](auto* out) {
    if (t.columns == nullptr) {
      decode_values(values, e.length, type, big, out);
    } else {
      decode_columns(values, t.columns->data(), t.columns->size(), type, big, out);
    }
  };
  switch (t.kind) {
    case Kind::Int:
      into(static_cast<std::int64_t*>(t.out));
      break;
    case Kind::UInt:
      into(static_cast<std::uint64_t*>(t.out));
      break;
    case Kind::Real:
      into(static_cast<double*>(t.out));
      break;
  }
}

struct BlockReader::Span {
  const Diskfile* file;
  std::uint64_t begin, end;  // the first record's header is read and checked too
  std::size_t first, last;   // targets [first, last)
};

std::vector<BlockReader::Span> BlockReader::plan(std::vector<Target>& targets,
                                                 std::uint64_t* largest) {
  const auto before = [](const Target& a, const Target& b) {
    const Symbol* x = a.entry;
    const Symbol* y = b.entry;
    return x->file != y->file ? x->file < y->file : x->offset < y->offset;
  };
  // Solvers write states in time order, so this is mostly already sorted.
  if (!std::is_sorted(targets.begin(), targets.end(), before))
    std::stable_sort(targets.begin(), targets.end(), before);
  std::vector<Span> spans;
  *largest = 0;
  for (std::size_t first = 0; first < targets.size();) {
    const Symbol* head = targets[first].entry;
    Span span{head->file, head->offset, end_byte(head), first, first + 1};
    for (; span.last < targets.size(); ++span.last) {
      const Symbol* e = targets[span.last].entry;
      const std::uint64_t e_end = std::max(span.end, end_byte(e));
      if (e->file != span.file || e->offset > span.end + kMergeGap || e_end - span.begin > kMaxSpan)
        break;
      span.end = e_end;
    }
    *largest = std::max(*largest, span.end - span.begin);
    first = span.last;
    spans.push_back(span);
  }
  return spans;
}

std::vector<ByteRange> BlockReader::share_pieces(const std::vector<Span>& spans) {
  std::vector<ByteRange> pieces;
  for (std::size_t i = 0; i < spans.size();) {
    const Diskfile* file = spans[i].file;
    std::size_t j = i;
    while (j < spans.size() && spans[j].file == file) ++j;
    if (file->on_share()) {
      std::vector<ByteRange> ranges;
      ranges.reserve(j - i);
      for (std::size_t k = i; k < j; ++k) ranges.push_back({file, spans[k].begin, spans[k].end});
      // A hole smaller than a request costs less to read along than a round trip.
      const std::vector<ByteRange> merged =
          coalesce(ranges, file->request_size(), file->request_size());
      pieces.insert(pieces.end(), merged.begin(), merged.end());
    }
    i = j;
  }
  return pieces;
}

void BlockReader::announce(const std::vector<const Symbol*>& entries) {
  std::vector<Target> targets;
  targets.reserve(entries.size());
  for (const Symbol* e : entries) targets.push_back({e, nullptr, nullptr, Kind::Real});
  std::uint64_t largest = 0;
  const std::vector<Span> spans = plan(targets, &largest);
  for (const Span& s : spans) {
    if (!s.file->on_share()) s.file->hint(s.begin, s.end - s.begin);
  }
  // On a share only the head: the load asks for the rest as it reads, and
  // more would queue ahead of the run being read now.
  std::uint64_t asked = 0;
  for (const ByteRange& p : share_pieces(spans)) {
    if (asked >= kShareAhead) break;
    p.file->hint(p.begin, p.end - p.begin);
    asked += p.end - p.begin;
  }
}

void BlockReader::load() {
  std::uint64_t largest = 0;
  std::vector<Span> spans = plan(targets_, &largest);

  // Allocated once and not zeroed: every byte used is read first.
  const std::unique_ptr<unsigned char[]> buffer(new unsigned char[largest]);
  // Spans on a share come from pieces asked for ahead of them.
  std::optional<ShareReadAhead> share;
  if (std::vector<ByteRange> pieces = share_pieces(spans); !pieces.empty())
    share.emplace(std::move(pieces), kShareAhead);
  std::size_t hinted = 0;  // spans [0, hinted) were announced to the system
  for (std::size_t i = 0; i < spans.size(); ++i) {
    const Span& s = spans[i];
    const std::size_t size = s.end - s.begin;
    if (s.file->on_share()) {
      share->reached(s.file, s.begin);
      s.file->read_at(s.begin, buffer.get(), size);
      decode_span(s, buffer.get());
      continue;
    }
    // Files in memory cost one call per span. When a span probed now and
    // then would have to wait for the disk, the next ones are announced, so
    // that the disk reads them together instead of one small read at a time.
    std::size_t got = 0;
    if (i % kProbeEvery == 0) {
      got = s.file->read_cached_at(s.begin, buffer.get(), size);
      if (got < size) {
        for (std::size_t k = std::max(hinted, i + 1); k < spans.size() && k < i + kHintAhead; ++k)
          spans[k].file->hint(spans[k].begin, spans[k].end - spans[k].begin);
        hinted = std::max(hinted, i + kHintAhead);
      }
    }
    if (got < size) s.file->read_at(s.begin + got, buffer.get() + got, size - got);
    decode_span(s, buffer.get());
  }
}

void BlockReader::decode_span(const Span& s, const unsigned char* bytes) const {
  for (std::size_t k = s.first; k < s.last; ++k) {
    const Symbol* e = targets_[k].entry;
    e->check_data_header(bytes + (e->offset - s.begin));
    decode(targets_[k], bytes + (first_byte(e) - s.begin));
  }
}

}  // namespace sm::lsda
