// What to ask the system for, and when, for the files of one opened binout:
// the one place that decides it. On a local disk reads come as the values
// are decoded, and the next ones are announced once the disk is seen to be
// behind; on a share (where every request costs a round trip) whole
// read-ahead windows are asked for ahead of the reader, each window once.
// The walk of the symbol tables, a load of states and a run read ahead of
// its worker (the prefetcher, which hands the opened files over) all ask
// through it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "binout/batched_reads.h"
#include "binout/share_reads.h"
#include "binout/storage.h"

namespace sm::lsda {

class Diskfile;

// One read of a load: [begin, end) of a file, which holds the ranges
// [first, last) of the load (the first range's header is read and checked too).
struct Span {
  const Diskfile* file;
  std::uint64_t begin, end;
  std::size_t first, last;
};

class ReadPlanner {
 public:
  ReadPlanner() = default;
  ReadPlanner(const ReadPlanner&) = delete;
  ReadPlanner& operator=(const ReadPlanner&) = delete;

  // A file opened for reading, before its header is read: its storage is
  // learned, and on a share the header's window asked for whole, so that the
  // header's few bytes do not go out as a request of their own.
  void add(const Diskfile& file);
  // Every file added: on a share, each file's first symbol table is asked
  // for, then the next ones along the stride its length and place give, so
  // that the files' round trips overlap instead of following each other.
  void tables_ahead(const std::vector<std::unique_ptr<Diskfile>>& files) const;

  const Storage& storage(const Diskfile& file) const;

  // The walk of a file's symbol tables reaches the table at `table`; the one
  // before was `guess` bytes long (0 for the first). Its bytes are asked for
  // and put in the file's window.
  void before_table(const Diskfile& file, std::uint64_t table, std::uint64_t guess) const;
  // The table at `table` is `length` bytes long (its begin record says so)
  // and lies `stride` bytes after the one before (0 when unknown): it comes
  // in one read, and the next ones along the stride are asked for.
  void table_found(const Diskfile& file, std::uint64_t table, std::uint64_t length,
                   std::uint64_t stride) const;

  // The reads of a load: `ranges` (sorted by file, then begin) grouped into
  // spans that are each one read. `largest` gets the longest span's bytes.
  std::vector<Span> spans(const std::vector<ByteRange>& ranges, std::uint64_t* largest) const;

  // Reading a load's spans in order, one reader: before each read it asks
  // for what comes next (on a share, pieces ahead of the reader by a thread
  // of its own; locally, the next spans once a probe finds the disk behind).
  class Load {
   public:
    Load(const ReadPlanner& planner, std::vector<Span> spans);
    ~Load();
    Load(const Load&) = delete;
    Load& operator=(const Load&) = delete;
    const std::vector<Span>& spans() const { return spans_; }
    // Reads spans [first, first + count) (in order) into `buffers`, span k
    // at (k - first) * stride; those of local files in one batch.
    void read(std::size_t first, std::size_t count, unsigned char* buffers, std::size_t stride);

   private:
    // Reads span i by itself (a share's, or a file's being appended to).
    void read(std::size_t i, unsigned char* buffer);
    // Every kProbeEvery spans, reads what of span i the system holds in
    // memory, and announces the next spans when it would have to wait.
    std::size_t probe(std::size_t i, unsigned char* buffer);

    const ReadPlanner& planner_;
    std::vector<Span> spans_;
    std::optional<ShareReadAhead> share_;
    std::optional<BatchedReads> batch_;
    std::size_t hinted_ = 0;  // spans [0, hinted_) were announced to the system
  };

  // A load's ranges announced ahead of it (a run opened for a worker): each
  // asked for now locally; on a share the first pieces only, so as not to
  // queue ahead of the run being read now.
  void announce(const std::vector<ByteRange>& ranges) const;

  // Asks the system to start reading [pos, pos + count) of the file and
  // returns at once. On a share whole windows are asked for, each once.
  void ask(const Diskfile& file, std::uint64_t pos, std::uint64_t count) const;

 private:
  struct FileReads {
    Storage storage;
    // Windows of a share already asked for (asked from several threads: the
    // walk, the load's reader and its read-ahead thread).
    mutable std::vector<std::atomic<unsigned char>> asked;
  };
  const FileReads& of(const Diskfile& file) const;
  // Asks for the tables that follow the one at `table` along the stride.
  void ask_tables_after(const Diskfile& file, std::uint64_t table, std::uint64_t length,
                        std::uint64_t stride) const;
  // The spans' bytes on shares, merged into the pieces requested ahead.
  std::vector<ByteRange> share_pieces(const std::vector<Span>& spans) const;

  std::unordered_map<const Diskfile*, std::unique_ptr<FileReads>> files_;
};

}  // namespace sm::lsda
