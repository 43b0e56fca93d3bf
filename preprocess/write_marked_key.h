// Writes the marked keyword file of a prepared key, all or nothing, after
// reading what it wrote back with the program's own readers: the keyword
// reader must find exactly the chosen ASIS nodes and belt set, and the deck
// reader the frame's nodes where they were placed. No file of the deck is
// replaced.
#pragma once

#include <atomic>
#include <string>

#include "deck/model_deck.h"
#include "preprocess/prepared_key.h"

namespace sm {

// Returns the file written. An existing file is replaced (the caller asks first).
std::string write_marked_key(const ModelDeck& deck, const PreparedKey& key, const std::string& out,
                             const std::atomic<bool>* cancel = nullptr);

}  // namespace sm
