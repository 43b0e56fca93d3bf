// What the preprocessor needs of a model deck (a main keyword file and its
// includes): the nodes with their coordinates, the parts with their titles,
// the elements of the five kinds with their parts and nodes, and the node
// set IDs in use. Everything else in the deck is not kept.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "deck/element_layout.h"

namespace sm {

// Where a definition stands: a file of the deck (its index) and a line.
struct DeckPlace {
  std::uint32_t file = 0;
  std::uint32_t line = 0;
};

struct DeckNode {
  std::int64_t id = 0;
  double x = 0, y = 0, z = 0;  // the model's length unit
  DeckPlace place;
};

struct DeckPart {
  std::int64_t id = 0;
  std::string title;  // UTF-8
  DeckPlace place;
  std::array<std::uint64_t, kElementKinds> elements{};  // per ElementKind
  std::uint64_t element_count() const;
};

// Elements as columns: element i has nodes[first[i] .. first[i + 1]), blank
// node fields left out.
struct DeckElements {
  std::vector<std::int64_t> id, part;
  std::vector<ElementKind> kind;
  std::vector<std::uint64_t> first{0};
  std::vector<std::int64_t> nodes;
  std::size_t size() const { return id.size(); }
};

struct DeckFile {
  std::string path;  // as found: the main file as given, includes joined to their folder
  std::uint64_t bytes = 0;
  // The file and line of the *INCLUDE that brought it in; none for the main file.
  bool included = false;
  DeckPlace included_at;
};

struct ModelDeck {
  std::vector<DeckFile> files;  // the main file first, then in the order they were read
  std::vector<DeckNode> nodes;  // ascending ID
  std::vector<DeckPart> parts;  // ascending ID
  DeckElements elements;        // in deck order
  struct NodeSet {
    std::int64_t id;
    DeckPlace place;
  };
  std::vector<NodeSet> node_sets;  // in deck order
  // Parts that elements name but no *PART defines, with their element count.
  std::vector<std::pair<std::int64_t, std::uint64_t>> undefined_parts;
  // What was not read and may matter: element keywords with options the
  // reader does not know, part keywords of other forms, an include left out.
  std::vector<std::string> warnings;
  // Whether a *KEYWORD of the deck asks for long cards (LONG=Y).
  bool long_cards = false;

  const DeckNode* node(std::int64_t id) const;  // null when none
  const DeckPart* part(std::int64_t id) const;
  // "body.k line 12"
  std::string where(DeckPlace place) const;
};

}  // namespace sm
