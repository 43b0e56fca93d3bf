/*
 * Hands out symbols from raw blocks of kBlock slots, building each in place once. Released symbols
 * stay constructed and get a new identity through reset(), so the arena's destructor destroys
 * every slot built, free or in use.
 */
#include "binout/symbol_arena.h"

#include <new>

#include "binout/symbol.h"

namespace sm::lsda {

void SymbolArena::FreeBlock::operator()(Symbol* block) const { ::operator delete(block); }

SymbolArena::~SymbolArena() {
  for (std::size_t b = 0; b < blocks_.size(); ++b) {
    const std::size_t count = b + 1 == blocks_.size() ? used_ : kBlock;
    for (std::size_t i = 0; i < count; ++i) blocks_[b].get()[i].~Symbol();
  }
}

Symbol* SymbolArena::make(std::string_view name, Symbol* parent, bool directory) {
  if (!free_.empty()) {
    Symbol* entry = free_.back();
    free_.pop_back();
    entry->reset(name, parent, directory);
    return entry;
  }
  // used_ starts at kBlock, so the first call allocates too.
  if (used_ == kBlock) {
    std::unique_ptr<Symbol, FreeBlock> block(
        static_cast<Symbol*>(::operator new(kBlock * sizeof(Symbol))));
    blocks_.push_back(std::move(block));
    used_ = 0;
  }
  Symbol* entry = new (blocks_.back().get() + used_) Symbol(name, parent, directory);
  // Counted only once built: if the constructor throws, the arena's destructor skips the slot.
  ++used_;
  entry->arena_ = this;
  return entry;
}

void SymbolArena::release(Symbol* entry) {
  // Without recursion: a crafted file may nest directories very deeply.
  std::vector<Symbol*> pending{entry};
  while (!pending.empty()) {
    Symbol* s = pending.back();
    pending.pop_back();
    // Must come before reset(), which clears children_.
    pending.insert(pending.end(), s->children_.begin(), s->children_.end());
    s->reset({}, nullptr, false);
    free_.push_back(s);
  }
}

}  // namespace sm::lsda
