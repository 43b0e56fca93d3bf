// What the preprocessor reports of a prepared key before it writes it, one
// line each: the deck, the belt per part, both ASIS nodes and their
// distance, the side check and the frame. The command line prints these
// lines, the window shows them, and the written file repeats them.
#pragma once

#include <string>
#include <vector>

#include "deck/model_deck.h"
#include "preprocess/prepared_key.h"

namespace sm {

std::vector<std::string> key_summary(const ModelDeck& deck, const PreparedKey& key);

// "(120, -120, 480)"
std::string position_text(const DeckNode& node);

}  // namespace sm
