// Reads the values of many variables with few positional reads and decodes
// them straight into their destinations: variables that lie close together
// in one file (one state's coordinates, say) come in one read into a small
// reused buffer, so no copy of the raw bytes is ever held whole. What is
// read in one go, and what is asked of the system ahead, the read planner
// decides.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "binout/decode.h"

namespace sm::lsda {

class ReadPlanner;
class Symbol;
struct ByteRange;
struct Span;

class BlockReader {
 public:
  explicit BlockReader(const ReadPlanner& planner) : planner_(planner) {}

  // Entries must be numeric variables whose extent was checked at open.
  // Without `columns`, `out` receives all of the entry's values; with them,
  // the values at those positions (each below the entry's count), in order.
  void add(const Symbol* entry, std::int64_t* out,
           const std::vector<std::size_t>* columns = nullptr);
  void add(const Symbol* entry, std::uint64_t* out,
           const std::vector<std::size_t>* columns = nullptr);
  void add(const Symbol* entry, double* out, const std::vector<std::size_t>* columns = nullptr);
  // Room for this many adds, which a run's load makes by the thousand.
  void reserve(std::size_t targets) { targets_.reserve(targets); }
  // Reads in file order, checks every DATA record against its symbol, and
  // decodes. Throws LsdaError on a damaged or shortened file; destinations
  // may then be partly written.
  void load();

  // Asks the system to start reading the values of these entries (numeric
  // variables checked at open) as load() would read them, without waiting:
  // a reader that comes later finds them in memory.
  static void announce(const ReadPlanner& planner, const std::vector<const Symbol*>& entries);

 private:
  enum class Kind : unsigned char { Int, UInt, Real };
  struct Target {
    const Symbol* entry;
    void* out;
    const std::vector<ColumnRun>* columns;  // null: all values
    Kind kind;
    std::uint64_t end;  // past the last byte of its values read
  };
  void add(const Symbol* entry, void* out, const std::vector<std::size_t>* columns, Kind kind);
  // Sorts the targets into file order; the byte range of each, in that order.
  static std::vector<ByteRange> ranges(std::vector<Target>& targets);
  void decode(const Target& t, const unsigned char* values) const;
  void decode_span(const Span& s, const unsigned char* bytes) const;

  const ReadPlanner& planner_;
  std::vector<Target> targets_;
  std::uint64_t out_bytes_ = 0;  // what the targets receive, in all
  // The columns of the last target added with some, how many values of each
  // row they reach, and as runs: every state's target has the same.
  const std::vector<std::size_t>* last_columns_ = nullptr;
  std::uint64_t last_columns_width_ = 0;
  std::deque<std::vector<ColumnRun>> column_runs_;  // stays put as it grows
  bool stream_ = false;
};

}  // namespace sm::lsda
