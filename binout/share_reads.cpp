#include "binout/share_reads.h"

#include <algorithm>

#include "base/threads.h"

namespace sm::lsda {

std::vector<ByteRange> coalesce(const std::vector<ByteRange>& ranges, std::uint64_t gap,
                                std::uint64_t request) {
  std::vector<ByteRange> merged;
  for (const ByteRange& r : ranges) {
    if (!merged.empty() && merged.back().file == r.file && r.begin <= merged.back().end + gap) {
      // max, because a range may lie inside the one before: [0, 100) then [20, 30) must stay [0,
      // 100).
      merged.back().end = std::max(merged.back().end, r.end);
    } else {
      merged.push_back(r);
    }
  }
  std::vector<ByteRange> pieces;
  pieces.reserve(merged.size());
  for (const ByteRange& m : merged) {
    for (std::uint64_t at = m.begin; at < m.end;) {
      // Cuts fall at file offsets: with request 100, [150, 320) gives [150, 200), [200, 300) and
      // [300, 320). request must not be 0.
      const std::uint64_t next = std::min(m.end, (at / request + 1) * request);
      pieces.push_back({m.file, at, next});
      at = next;
    }
  }
  return pieces;
}

ShareReadAhead::ShareReadAhead(std::vector<ByteRange> pieces, std::uint64_t budget, Ask ask)
    : pieces_(std::move(pieces)),
      budget_(budget),
      ask_(std::move(ask)),
      thread_(start_thread([this] { loop(); })) {}

ShareReadAhead::~ShareReadAhead() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void ShareReadAhead::reached(const Diskfile* file, std::uint64_t pos, std::uint64_t end) {
  std::size_t k = reader_piece_;
  while (k < pieces_.size() && (pieces_[k].file != file || pieces_[k].end <= pos)) ++k;
  // A piece asked for already costs nothing more: each window is asked once.
  for (std::size_t j = k; j < pieces_.size() && pieces_[j].file == file && pieces_[j].begin < end;
       ++j) {
    if (j == k && j == reader_piece_ && reading_) continue;  // entered, and asked, before
    ask_(pieces_[j]);
  }
  if (k == reader_piece_ && reading_) return;  // still in the piece it entered
  reader_piece_ = k;
  reading_ = true;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    done_ = k;
  }
  wake_.notify_one();
}

void ShareReadAhead::loop() {
  std::vector<std::uint64_t> before(pieces_.size() + 1, 0);  // bytes of pieces [0, k)
  for (std::size_t k = 0; k < pieces_.size(); ++k)
    before[k + 1] = before[k] + (pieces_[k].end - pieces_[k].begin);
  for (;;) {
    std::size_t next = 0;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      // Pieces the reader passed are never asked for: that would only cost a call.
      wake_.wait(lock, [&] {
        // Keeps next at or above done_, so the unsigned difference below cannot wrap. With 4-byte
        // pieces and a budget of 10, pieces 0 to 2 are asked for; piece 3 waits until piece 0 is
        // passed.
        next = std::max(next_, done_);
        return stop_ || next >= pieces_.size() || before[next] - before[done_] < budget_;
      });
      if (stop_ || next >= pieces_.size()) return;
      next_ = next + 1;
    }
    // Blocks while the share's request slots are all taken.
    ask_(pieces_[next]);
  }
}

}  // namespace sm::lsda
