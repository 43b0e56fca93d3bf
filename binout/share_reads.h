// Reading from file shares, where every read request costs a network round
// trip: the byte ranges a reader needs are merged into few large requests,
// and a thread keeps several of them in flight ahead of the reader.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace sm::lsda {

class Diskfile;

struct ByteRange {
  const Diskfile* file;
  std::uint64_t begin, end;
};

// Ranges in file order merged where the hole between two is at most `gap`
// bytes, then cut at multiples of `request` so that each piece is one request
// of the system's read-ahead. Ranges must be sorted by file, then begin.
std::vector<ByteRange> coalesce(const std::vector<ByteRange>& ranges, std::uint64_t gap,
                                std::uint64_t request);

// Asks for the pieces, in order, while fewer than `budget` bytes of them lie
// ahead of the reader's position; the system then keeps as many requests in
// flight as the share allows. Stops at once when destroyed. What was asked
// already is `ask`'s to know (the read planner asks each window once): the
// thread and the reader may both ask for a piece.
class ShareReadAhead {
 public:
  using Ask = std::function<void(const ByteRange&)>;
  ShareReadAhead(std::vector<ByteRange> pieces, std::uint64_t budget, Ask ask);
  ~ShareReadAhead();
  ShareReadAhead(const ShareReadAhead&) = delete;
  ShareReadAhead& operator=(const ShareReadAhead&) = delete;

  // The reader reads [pos, end) of `file`: pieces that end before it are
  // done, and those it reaches into are asked for before it reads (the
  // thread may be behind: the reader's read would then go out as a request
  // of its own few pages and split the piece).
  void reached(const Diskfile* file, std::uint64_t pos, std::uint64_t end);

 private:
  void loop();

  const std::vector<ByteRange> pieces_;
  const std::uint64_t budget_;
  const Ask ask_;
  std::size_t reader_piece_ = 0;  // used by the reader's thread only
  bool reading_ = false;          // the reader has entered reader_piece_
  std::mutex mutex_;
  std::condition_variable wake_;
  std::size_t done_ = 0;  // pieces [0, done_) were passed by the reader
  std::size_t next_ = 0;  // the next piece the thread asks for (once the reader is not past it)
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace sm::lsda
