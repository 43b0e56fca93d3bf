#include "binout/block_reader.h"

#include <algorithm>
#include <memory>

#include "binout/batched_reads.h"
#include "binout/decode.h"
#include "binout/diskfile.h"
#include "binout/read_planner.h"
#include "binout/symbol.h"

namespace sm::lsda {

namespace {

// An entry's offset is that of its data header; the values follow it.
std::uint64_t first_byte(const Symbol* e) { return e->offset + e->data_header_size(); }

// Destinations beyond this are written past the cache (glibc's memcpy does
// the same for copies of this order).
constexpr std::uint64_t kStreamAbove = 8 * 1024 * 1024;
// The spans of one batch of reads, at most: their buffers stay in the
// processor's cache until decoded.
constexpr std::uint64_t kBatchBytes = 512 * 1024;

// One past the last value: ten 4-byte values end 40 bytes after first_byte.
std::uint64_t end_byte(const Symbol* e) {
  return first_byte(e) +
         e->length * static_cast<std::uint64_t>(element_size(static_cast<int>(e->type)));
}

}  // namespace

void BlockReader::add(const Symbol* entry, void* out, const std::vector<std::size_t>* columns,
                      Kind kind) {
  entry->check_numeric();
  // Only the columns' bytes up to the last are read: a run's loads want the
  // first nodes of each state's arrays, and the copy costs by the byte.
  std::uint64_t end = end_byte(entry);
  if (columns != nullptr) {
    // Lists are told apart by address alone, so rows sharing a list reuse its runs. A list must
    // therefore keep its contents between adds.
    if (columns != last_columns_) {
      last_columns_ = columns;
      // Columns {0, 5, 2} give a width of 6, so 8-byte values are read up to 48 bytes past the
      // header.
      last_columns_width_ =
          columns->empty() ? 0 : *std::max_element(columns->begin(), columns->end()) + 1;
      column_runs_.push_back(column_runs(*columns));
    }
    end = std::min(end, first_byte(entry) +
                            last_columns_width_ * static_cast<std::uint64_t>(
                                                      element_size(static_cast<int>(entry->type))));
  }
  // The target keeps a pointer into column_runs_, whose elements must stay in place as further
  // lists are added.
  targets_.push_back({entry, out, columns != nullptr ? &column_runs_.back() : nullptr, kind, end});
  // All three destination types take 8 bytes a value, whatever the stored size.
  out_bytes_ += 8 * (columns != nullptr ? columns->size() : entry->length);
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

void BlockReader::decode(const Target& t, const unsigned char* values) const {
  const Symbol& e = *t.entry;
  const int type = static_cast<int>(e.type);
  const bool big = e.file->big_endian();
  // The destination is held untyped; the target's kind restores its type below, which selects the
  // decoder instance.
  const auto into = [&](auto* out) {
    if (t.columns == nullptr) {
      decode_values(values, e.length, type, big, out, stream_);
    } else {
      decode_columns(values, *t.columns, type, big, out);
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

std::vector<ByteRange> BlockReader::ranges(std::vector<Target>& targets) {
  // File by file in their order, then by offset.
  const auto before = [](const Target& a, const Target& b) {
    const Symbol* x = a.entry;
    const Symbol* y = b.entry;
    return x->file != y->file ? x->file->order() < y->file->order() : x->offset < y->offset;
  };
  // Solvers write states in time order, so this is mostly already sorted.
  if (!std::is_sorted(targets.begin(), targets.end(), before))
    std::stable_sort(targets.begin(), targets.end(), before);
  std::vector<ByteRange> ranges;
  ranges.reserve(targets.size());
  for (const Target& t : targets) ranges.push_back({t.entry->file, t.entry->offset, t.end});
  return ranges;
}

void BlockReader::announce(const ReadPlanner& planner, const std::vector<const Symbol*>& entries) {
  std::vector<Target> targets;
  targets.reserve(entries.size());
  // The null destination and the kind are placeholders, as these targets serve only to build
  // ranges.
  for (const Symbol* e : entries) targets.push_back({e, nullptr, nullptr, Kind::Real, end_byte(e)});
  planner.announce(ranges(targets));
}

void BlockReader::load() {
  std::uint64_t largest = 0;
  ReadPlanner::Load reads(planner_, planner_.spans(ranges(targets_), &largest));
  // Spans of up to 100 KiB go 5 to a batch, those of 10 KiB stop at the 32-piece limit, and one of
  // 1 MiB goes alone. The inner max avoids dividing by zero when nothing is queued.
  const std::size_t per_batch = std::clamp<std::uint64_t>(
      kBatchBytes / std::max<std::uint64_t>(largest, 1), 1, BatchedReads::kMaxPieces);
  // Allocated once and not zeroed: every byte used is read first.
  const std::unique_ptr<unsigned char[]> buffer(new unsigned char[largest * per_batch]);
  stream_ = out_bytes_ > kStreamAbove;
  try {
    const std::size_t count = reads.spans().size();
    for (std::size_t first = 0; first < count; first += per_batch) {
      const std::size_t n = std::min(per_batch, count - first);
      // Each span has a slot of the largest span's size, so span k of the batch starts at k *
      // largest.
      reads.read(first, n, buffer.get(), largest);
      for (std::size_t k = 0; k < n; ++k)
        decode_span(reads.spans()[first + k], buffer.get() + k * largest);
    }
  } catch (...) {
    // Streaming is ended on failure too, before the error goes on to the caller.
    end_streaming();
    throw;
  }
  end_streaming();
}

void BlockReader::decode_span(const Span& s, const unsigned char* bytes) const {
  for (std::size_t k = s.first; k < s.last; ++k) {
    const Symbol* e = targets_[k].entry;
    // For a span beginning at 1000, a record at offset 1200 has its header 200 bytes into the
    // buffer. It is checked before the values are decoded.
    e->check_data_header(bytes + (e->offset - s.begin));
    decode(targets_[k], bytes + (first_byte(e) - s.begin));
  }
}

}  // namespace sm::lsda
