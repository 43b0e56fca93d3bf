// Storage for the entries of one tree. Entries are made in blocks and dropped
// together, so a file of many thousand variables opens with a few allocations
// and closes without walking its tree; entries the writer forgets are reused.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

namespace sm::lsda {

class Symbol;

class SymbolArena {
 public:
  SymbolArena() = default;
  SymbolArena(const SymbolArena&) = delete;
  SymbolArena& operator=(const SymbolArena&) = delete;
  ~SymbolArena();

  Symbol* make(std::string_view name, Symbol* parent, bool directory);
  // Gives back an entry and everything below it for reuse.
  void release(Symbol* entry);

 private:
  static constexpr std::size_t kBlock = 512;  // entries per allocation
  struct FreeBlock {
    void operator()(Symbol* block) const;
  };
  std::vector<std::unique_ptr<Symbol, FreeBlock>> blocks_;
  std::size_t used_ = kBlock;  // entries made in the last block
  std::vector<Symbol*> free_;
};

}  // namespace sm::lsda
