// Reads the values of many variables with few positional reads and decodes
// them straight into their destinations: variables that lie close together
// in one file (one state's coordinates, say) come in one read into a small
// reused buffer, so no copy of the raw bytes is ever held whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sm::lsda {

class Symbol;
struct ByteRange;

class BlockReader {
 public:
  // Entries must be numeric variables whose extent was checked at open.
  // Without `columns`, `out` receives all of the entry's values; with them,
  // the values at those positions (each below the entry's count), in order.
  void add(const Symbol* entry, std::int64_t* out,
           const std::vector<std::size_t>* columns = nullptr);
  void add(const Symbol* entry, std::uint64_t* out,
           const std::vector<std::size_t>* columns = nullptr);
  void add(const Symbol* entry, double* out, const std::vector<std::size_t>* columns = nullptr);
  // Reads in file order, checks every DATA record against its symbol, and
  // decodes. Throws LsdaError on a damaged or shortened file; destinations
  // may then be partly written.
  void load();

  // Asks the system to start reading the values of these entries (numeric
  // variables checked at open) in the spans load() would read them, without
  // waiting: a reader that comes later finds them in memory.
  static void announce(const std::vector<const Symbol*>& entries);

 private:
  enum class Kind : unsigned char { Int, UInt, Real };
  struct Target {
    const Symbol* entry;
    void* out;
    const std::vector<std::size_t>* columns;
    Kind kind;
  };
  struct Span;
  void add(const Symbol* entry, void* out, const std::vector<std::size_t>* columns, Kind kind);
  // Sorts the targets into file order and groups them into spans.
  static std::vector<Span> plan(std::vector<Target>& targets, std::uint64_t* largest);
  // The spans' bytes on shares, merged into the pieces requested ahead.
  static std::vector<ByteRange> share_pieces(const std::vector<Span>& spans);
  static void decode(const Target& t, const unsigned char* values);
  void decode_span(const Span& s, const unsigned char* bytes) const;

  std::vector<Target> targets_;
};

}  // namespace sm::lsda
