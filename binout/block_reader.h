// Reads the values of many variables with few positional reads: variables
// that lie close together in one file (one state's coordinates, say) come in
// one read, then decode from memory.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

namespace sm::lsda {

class Symbol;

class BlockReader {
 public:
  // Entries must be numeric variables whose extent was checked at open.
  void add(const Symbol* entry);
  void load();
  // Decodes all values of an added entry into out (the entry's count of them).
  template <typename Out>
  void decode(const Symbol* entry, Out* out) const;

 private:
  std::vector<const Symbol*> entries_;
  std::string buffer_;
  std::unordered_map<const Symbol*, std::size_t> at_;  // entry -> first byte in buffer_
};

}  // namespace sm::lsda
