#include "binout/block_reader.h"

#include <algorithm>
#include <memory>

#include "binout/decode.h"
#include "binout/diskfile.h"
#include "binout/symbol.h"

namespace sm::lsda {

namespace {

// Gaps up to this many bytes are read along rather than skipped with a new
// read: a system call costs about as much as copying this many bytes.
constexpr std::uint64_t kMergeGap = 4 * 1024;
// Spans stop growing here, so the buffer stays in the processor's cache.
constexpr std::uint64_t kMaxSpan = 256 * 1024;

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

void BlockReader::load() {
  const auto before = [](const Target& a, const Target& b) {
    const Symbol* x = a.entry;
    const Symbol* y = b.entry;
    return x->file != y->file ? x->file < y->file : x->offset < y->offset;
  };
  // Solvers write states in time order, so this is mostly already sorted.
  if (!std::is_sorted(targets_.begin(), targets_.end(), before))
    std::stable_sort(targets_.begin(), targets_.end(), before);

  // The largest span decides the buffer, allocated once and not zeroed.
  std::unique_ptr<unsigned char[]> buffer;
  std::uint64_t capacity = 0;
  for (std::size_t first = 0; first < targets_.size();) {
    const Diskfile* file = targets_[first].entry->file;
    const std::uint64_t begin = targets_[first].entry->offset;  // the header is checked too
    std::uint64_t end = end_byte(targets_[first].entry);
    std::size_t last = first + 1;
    for (; last < targets_.size(); ++last) {
      const Symbol* e = targets_[last].entry;
      const std::uint64_t e_end = std::max(end, end_byte(e));
      if (e->file != file || e->offset > end + kMergeGap || e_end - begin > kMaxSpan) break;
      end = e_end;
    }
    if (end - begin > capacity) {
      capacity = std::max(end - begin, std::min(kMaxSpan, 2 * capacity));
      buffer.reset(new unsigned char[capacity]);
    }
    file->read_at(begin, buffer.get(), end - begin);
    for (std::size_t i = first; i < last; ++i) {
      const Symbol* e = targets_[i].entry;
      e->check_data_header(buffer.get() + (e->offset - begin));
      decode(targets_[i], buffer.get() + (first_byte(e) - begin));
    }
    first = last;
  }
}

}  // namespace sm::lsda
