#include "binout/read_planner.h"

#include <algorithm>

#include "binout/byte_order.h"
#include "binout/diskfile.h"
#include "binout/lsda_types.h"
#include "binout/system_reads.h"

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
// Tables on a share are asked for this many strides ahead; locally one.
constexpr int kShareTablesAhead = 8;
// A file's header is at most this long (its length is one byte).
constexpr std::uint64_t kLongestHeader = 255;

// The offset of the file's first table from the record after the header;
// 0 when there is none or it cannot be right.
std::uint64_t first_table(const Diskfile& f) {
  const auto L = static_cast<std::uint64_t>(f.lengthsize());
  const auto C = static_cast<std::uint64_t>(f.commandsize());
  const auto O = static_cast<std::uint64_t>(f.offsetsize());
  if (f.first_record() + L + C + O > f.size()) return 0;
  const unsigned char* record = f.window(f.first_record(), L + C + O);
  if (load_int(record + L, f.commandsize(), f.big_endian()) != SYMBOLTABLEOFFSET) return 0;
  const std::int64_t table = load_int(record + L + C, f.offsetsize(), f.big_endian());
  return table > 0 && static_cast<std::uint64_t>(table) < f.size()
             ? static_cast<std::uint64_t>(table)
             : 0;
}

// The length a table's begin record gives; 0 when it cannot be right.
std::uint64_t table_length(const Diskfile& f, std::uint64_t table) {
  const auto L = static_cast<std::uint64_t>(f.lengthsize());
  const auto C = static_cast<std::uint64_t>(f.commandsize());
  if (L + C > f.size() - table) return 0;
  const unsigned char* begin = f.window(table, L + C);
  if (load_int(begin + L, f.commandsize(), f.big_endian()) != BEGINSYMBOLTABLE) return 0;
  const std::int64_t length = load_int(begin, f.lengthsize(), f.big_endian());
  return length > 0 && static_cast<std::uint64_t>(length) <= f.size() - table
             ? static_cast<std::uint64_t>(length)
             : 0;
}

}  // namespace

void ReadPlanner::add(const Diskfile& file) {
  auto reads = std::make_unique<FileReads>();
  // A file open for appending is read as a local one: its bytes change.
  if (file.mode() == OpenMode::Read) reads->storage = system_reads().storage(file.descriptor());
  if (reads->storage.share) {
    reads->asked =
        std::vector<std::atomic<unsigned char>>(file.size() / reads->storage.request_size + 1);
  }
  files_[&file] = std::move(reads);
  // The header is read next, then the first record after it: their windows
  // asked for whole (a window read from the first record reaches into the
  // second), so that neither read goes out as a small request of its own
  // that later splits a window.
  if (storage(file).share) ask(file, 0, kLongestHeader + Diskfile::kWindowBytes);
}

const ReadPlanner::FileReads& ReadPlanner::of(const Diskfile& file) const {
  return *files_.at(&file);
}

const Storage& ReadPlanner::storage(const Diskfile& file) const { return of(file).storage; }

void ReadPlanner::ask(const Diskfile& file, std::uint64_t pos, std::uint64_t count) const {
  const FileReads& reads = of(file);
  if (!reads.storage.share) {
    file.system_read_ahead(pos, count);
    return;
  }
  // The system reads at most one window per call; whole windows at their
  // multiples make each one request, and later ones never split around
  // bytes an earlier one brought. Each window is asked for once, by the
  // first to ask: a second caller's read finds the pages on their way.
  const std::uint64_t window = reads.storage.request_size;
  const std::uint64_t end = std::min(file.size(), pos + std::min(count, file.size()));
  for (std::uint64_t at = pos / window * window; at < end; at += window) {
    const std::uint64_t k = at / window;
    if (k < reads.asked.size() && reads.asked[k].exchange(1) != 0) continue;
    file.system_read_ahead(at, window);
  }
}

void ReadPlanner::tables_ahead(const std::vector<std::unique_ptr<Diskfile>>& files) const {
  std::vector<std::uint64_t> first(files.size(), 0);
  // Only hints: whatever is malformed is left for the walk to report; a read
  // that fails (a file cut after it was opened) throws as the walk's would.
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (!storage(*files[i]).share) continue;
    first[i] = first_table(*files[i]);
    // Its begin record is read next, with a window from the table on.
    if (first[i] != 0) ask(*files[i], first[i], Diskfile::kWindowBytes);
  }
  // Solvers write a table after every so many states: the states before the
  // first one and the table itself are the stride. A wrong guess only asks
  // early for bytes that reading the file's states wants anyway.
  for (std::size_t i = 0; i < files.size(); ++i) {
    const Diskfile& f = *files[i];
    if (first[i] <= f.first_record()) continue;
    const std::uint64_t length = table_length(f, first[i]);
    if (length != 0) ask_tables_after(f, first[i], length, first[i] - f.first_record() + length);
  }
}

void ReadPlanner::before_table(const Diskfile& file, std::uint64_t table,
                               std::uint64_t guess) const {
  // On a share a table not asked for yet (the first ones) would come as a
  // request of its own pages only, splitting its window: the window is asked.
  // The read brings a window of the file's own, at least, from the table on.
  if (storage(file).share) ask(file, table, std::max(guess, Diskfile::kWindowBytes));
  // Tables of one file are mostly of one length: the last one's is the
  // guess for this one, read with its begin record.
  file.read_ahead(table, guess);
}

void ReadPlanner::table_found(const Diskfile& file, std::uint64_t table, std::uint64_t length,
                              std::uint64_t stride) const {
  // Its records then come in one read.
  if (length > 0) file.read_ahead(table, length);
  ask_tables_after(file, table, length, stride);
}

void ReadPlanner::ask_tables_after(const Diskfile& file, std::uint64_t table, std::uint64_t length,
                                   std::uint64_t stride) const {
  // Solvers write a table after every so many states, so tables mostly lie
  // at one stride: asking for the next ones now hides the wait for the disk
  // or the share that walking the chain would otherwise pay table after table.
  if (stride == 0 || table >= file.size()) return;
  const int ahead = storage(file).share ? kShareTablesAhead : 1;
  const std::uint64_t span = std::clamp<std::uint64_t>(length, 128 * 1024, 64 * 1024 * 1024);
  for (int k = 1; k <= ahead && stride * static_cast<std::uint64_t>(k) < file.size() - table; ++k)
    ask(file, table + stride * static_cast<std::uint64_t>(k), span);
}

std::vector<Span> ReadPlanner::spans(const std::vector<ByteRange>& ranges,
                                     std::uint64_t* largest) const {
  std::vector<Span> spans;
  *largest = 0;
  for (std::size_t first = 0; first < ranges.size();) {
    const ByteRange& head = ranges[first];
    Span span{head.file, head.begin, head.end, first, first + 1};
    for (; span.last < ranges.size(); ++span.last) {
      const ByteRange& r = ranges[span.last];
      const std::uint64_t end = std::max(span.end, r.end);
      if (r.file != span.file || r.begin > span.end + kMergeGap || end - span.begin > kMaxSpan)
        break;
      span.end = end;
    }
    *largest = std::max(*largest, span.end - span.begin);
    first = span.last;
    spans.push_back(span);
  }
  return spans;
}

std::vector<ByteRange> ReadPlanner::share_pieces(const std::vector<Span>& spans) const {
  std::vector<ByteRange> pieces;
  for (std::size_t i = 0; i < spans.size();) {
    const Diskfile* file = spans[i].file;
    std::size_t j = i;
    while (j < spans.size() && spans[j].file == file) ++j;
    if (const Storage& s = storage(*file); s.share) {
      std::vector<ByteRange> ranges;
      ranges.reserve(j - i);
      for (std::size_t k = i; k < j; ++k) ranges.push_back({file, spans[k].begin, spans[k].end});
      // A hole smaller than a request costs less to read along than a round trip.
      const std::vector<ByteRange> merged = coalesce(ranges, s.request_size, s.request_size);
      pieces.insert(pieces.end(), merged.begin(), merged.end());
    }
    i = j;
  }
  return pieces;
}

void ReadPlanner::announce(const std::vector<ByteRange>& ranges) const {
  std::uint64_t largest = 0;
  const std::vector<Span> planned = spans(ranges, &largest);
  for (const Span& s : planned) {
    if (!storage(*s.file).share) ask(*s.file, s.begin, s.end - s.begin);
  }
  // On a share only the head: the load asks for the rest as it reads, and
  // more would queue ahead of the run being read now.
  std::uint64_t asked = 0;
  for (const ByteRange& p : share_pieces(planned)) {
    if (asked >= kShareAhead) break;
    ask(*p.file, p.begin, p.end - p.begin);
    asked += p.end - p.begin;
  }
}

ReadPlanner::Load::Load(const ReadPlanner& planner, std::vector<Span> spans)
    : planner_(planner), spans_(std::move(spans)) {
  // Spans on a share come from pieces asked for ahead of them.
  if (std::vector<ByteRange> pieces = planner_.share_pieces(spans_); !pieces.empty()) {
    share_.emplace(std::move(pieces), kShareAhead, [&planner](const ByteRange& p) {
      planner.ask(*p.file, p.begin, p.end - p.begin);
    });
  }
}

ReadPlanner::Load::~Load() = default;

void ReadPlanner::Load::read(std::size_t i, unsigned char* buffer) {
  const Span& s = spans_[i];
  const std::size_t size = s.end - s.begin;
  if (planner_.storage(*s.file).share) {
    share_->reached(s.file, s.begin, s.end);
    s.file->read_at(s.begin, buffer, size);
    return;
  }
  const std::size_t got = probe(i, buffer);
  if (got < size) s.file->read_at(s.begin + got, buffer + got, size - got);
}

void ReadPlanner::Load::read(std::size_t first, std::size_t count, unsigned char* buffers,
                             std::size_t stride) {
  for (std::size_t i = first; i < first + count; ++i) {
    const Span& s = spans_[i];
    unsigned char* buffer = buffers + (i - first) * stride;
    // Shares read ahead of the reader; a file being appended to may hold
    // bytes not yet written out.
    if (planner_.storage(*s.file).share || s.file->mode() != OpenMode::Read) {
      read(i, buffer);
      continue;
    }
    const std::size_t size = s.end - s.begin;
    const std::size_t got = probe(i, buffer);
    if (got == size) continue;
    if (!batch_)
      batch_.emplace(system_reads().batches() ? BatchedReads::Calls::best
                                              : BatchedReads::Calls::one_by_one);
    batch_->add(*s.file, s.begin + got, buffer + got, size - got);
  }
  if (batch_) batch_->run();
}

std::size_t ReadPlanner::Load::probe(std::size_t i, unsigned char* buffer) {
  // Files in memory cost one call per span, or per batch. When a span probed
  // now and then would have to wait for the disk, the next ones are
  // announced, so that the disk reads them together instead of one small
  // read at a time.
  if (i % kProbeEvery != 0) return 0;
  const Span& s = spans_[i];
  const std::size_t size = s.end - s.begin;
  const std::size_t got = s.file->read_cached_at(s.begin, buffer, size);
  if (got < size) {
    for (std::size_t k = std::max(hinted_, i + 1); k < spans_.size() && k < i + kHintAhead; ++k)
      planner_.ask(*spans_[k].file, spans_[k].begin, spans_[k].end - spans_[k].begin);
    hinted_ = std::max(hinted_, i + kHintAhead);
  }
  return got;
}

}  // namespace sm::lsda
