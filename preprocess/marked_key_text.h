// The marked keyword file's text: an include for the model with both ASIS
// nodes and the lap-belt set as history nodes, and with a frame, its three
// nodes placed at the chosen nodes, each tied to its node so that it moves
// with it, and their histories. It opens with a comment saying what it was
// made from.
#pragma once

#include <string>

#include "deck/model_deck.h"
#include "preprocess/prepared_key.h"

namespace sm {

std::string marked_key_text(const ModelDeck& deck, const PreparedKey& key);

}  // namespace sm
