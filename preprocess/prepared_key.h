// A choice checked against its model deck: everything the marked keyword
// file is written from, and what a user would want to look at first.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "deck/model_deck.h"
#include "preprocess/key_choice.h"

namespace sm {

struct BeltPart {
  std::int64_t id = 0;
  std::string title;
  std::array<std::uint64_t, kElementKinds> elements{};  // per ElementKind
  std::size_t nodes = 0;                                // distinct
};

struct PreparedKey {
  KeyChoice choice;
  std::vector<BeltPart> parts;     // in the order chosen
  std::vector<std::int64_t> belt;  // the belt parts' element nodes, ascending, each once
  DeckNode left, right;            // the ASIS nodes
  double asis_distance = 0;        // the model's length unit
  // Where the frame's nodes go: origin, y end, z end.
  std::optional<std::array<DeckNode, 3>> frame;
  std::string sides;                  // what the side check found, as a sentence
  std::vector<std::string> warnings;  // each one line
};

// Checks the choice against the deck (a value error naming what is wrong:
// a part not in the deck or without elements, a node not in the deck, one
// node for both ASIS, the IDs the file defines already used by the model, a
// frame without directions) and gathers the belt.
PreparedKey prepare_key(const ModelDeck& deck, const KeyChoice& choice);

}  // namespace sm
