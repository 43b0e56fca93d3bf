/*
 * Lookups by binary search, which rely on nodes and parts being sorted by ascending ID.
 */
#include "deck/model_deck.h"

#include <fmt/format.h>

#include <algorithm>
#include <numeric>

namespace sm {

std::uint64_t DeckPart::element_count() const {
  // The 64-bit start value sets the type of the sum; a plain 0 would add up in int.
  return std::accumulate(elements.begin(), elements.end(), std::uint64_t{0});
}

const DeckNode* ModelDeck::node(std::int64_t id) const {
  const auto it = std::lower_bound(nodes.begin(), nodes.end(), id,
                                   [](const DeckNode& n, std::int64_t v) { return n.id < v; });
  // The search stops at the first ID not below the wanted one, hence the equality test: among 1,
  // 5, 9, looking for 6 lands on 9 and gives null.
  return it != nodes.end() && it->id == id ? &*it : nullptr;
}

const DeckPart* ModelDeck::part(std::int64_t id) const {
  const auto it = std::lower_bound(parts.begin(), parts.end(), id,
                                   [](const DeckPart& p, std::int64_t v) { return p.id < v; });
  return it != parts.end() && it->id == id ? &*it : nullptr;
}

std::string ModelDeck::where(DeckPlace place) const {
  return fmt::format("{} line {}", place.file < files.size() ? files[place.file].path : "?",
                     place.line);
}

}  // namespace sm
