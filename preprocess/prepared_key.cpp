/*
 * Turns a choice of lap-belt parts, ASIS nodes and optional frame nodes into a PreparedKey,
 * reading the deck without changing it. The checks run one after another and the first that fails
 * throws, so a caller gets a complete key or none; lesser findings become warnings in the key. The
 * parts are resolved first, since their order fixes the order of the node lists gathered from the
 * deck's elements. Those lists are then merged into one belt set, and the belt warnings and the
 * side check work on the key once it is filled.
 */
#include "preprocess/prepared_key.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "base/errors.h"
#include "base/utf8.h"
#include "formats/marked_keyword.h"
#include "preprocess/belt_checks.h"
#include "runs/local_frame.h"

namespace sm {

namespace {

// The IDs the marked keyword file defines: the belt set and the frame's
// nodes (and the sets that tie them), with all between them kept free.
constexpr std::int64_t kFirstMarkedId = kBeltSetId;
constexpr std::int64_t kLastMarkedId = kZEndId;

std::string part_name(const DeckPart& p) {
  return p.title.empty() ? fmt::format("{}", p.id)
                         : fmt::format("{} (\"{}\")", p.id, message_text(p.title));
}

// Turns a missing node into an error that names its role, so callers can use the reference without
// a test. The reference points into the deck, which must outlive it.
const DeckNode& node_of(const ModelDeck& deck, std::int64_t id, const char* role) {
  const DeckNode* n = deck.node(id);
  if (n == nullptr)
    throw ValueError(fmt::format("the {} node {} is not in the model deck", role, id));
  return *n;
}

// Stops a model that already uses an ID the marked file will define, since including the file
// would then define it twice.
void refuse_marked_ids(const ModelDeck& deck) {
  // The binary search needs the deck's nodes in ascending ID order. It finds the first node at or
  // above the reserved range; if that one lies beyond the range, so do the nodes after it, and one
  // comparison settles the matter.
  const auto n = std::lower_bound(deck.nodes.begin(), deck.nodes.end(), kFirstMarkedId,
                                  [](const DeckNode& d, std::int64_t v) { return d.id < v; });
  if (n != deck.nodes.end() && n->id <= kLastMarkedId) {
    throw ValueError(fmt::format(
        "the model deck already has node {} (at {}): the marked keyword file defines the IDs {} "
        "to {}",
        n->id, deck.where(n->place), kFirstMarkedId, kLastMarkedId));
  }
  // The sets are scanned one by one, so their order does not matter.
  for (const ModelDeck::NodeSet& s : deck.node_sets) {
    if (s.id >= kFirstMarkedId && s.id <= kLastMarkedId) {
      throw ValueError(fmt::format(
          "the model deck already has node set {} (at {}): the marked keyword file defines the "
          "IDs {} to {}",
          s.id, deck.where(s.place), kFirstMarkedId, kLastMarkedId));
    }
  }
}

// Resolves the chosen part IDs to pointers into the deck, in the order chosen. A part chosen twice
// is kept once, at its first place: 7, 3, 7 gives 7, 3.
std::vector<const DeckPart*> belt_parts(const ModelDeck& deck, const KeyChoice& choice) {
  if (choice.belt_parts.empty()) throw ValueError("no lap-belt part was chosen");
  std::vector<const DeckPart*> parts;
  for (const std::int64_t id : choice.belt_parts) {
    const DeckPart* p = deck.part(id);
    if (p == nullptr) {
      // An ID that elements use but no part defines gets its own message with the number of
      // elements, which tells an incomplete deck from a mistyped ID.
      const auto u = std::find_if(deck.undefined_parts.begin(), deck.undefined_parts.end(),
                                  [id](const auto& e) { return e.first == id; });
      if (u != deck.undefined_parts.end()) {
        throw ValueError(fmt::format(
            "the lap-belt part {} is not in the model deck: no *PART defines it, though {} "
            "element{} name{} it",
            id, u->second, u->second == 1 ? "" : "s", u->second == 1 ? "s" : ""));
      }
      throw ValueError(fmt::format("the lap-belt part {} is not in the model deck", id));
    }
    if (p->element_count() == 0) {
      throw ValueError(fmt::format(
          "the lap-belt part {} has no shell, seat-belt, beam, solid or discrete elements",
          part_name(*p)));
    }
    if (std::find(parts.begin(), parts.end(), p) == parts.end()) parts.push_back(p);
  }
  return parts;
}

// The distinct nodes of each part's elements.
std::vector<std::vector<std::int64_t>> part_nodes(const ModelDeck& deck,
                                                  const std::vector<const DeckPart*>& parts) {
  std::vector<std::vector<std::int64_t>> nodes(parts.size());
  const DeckElements& e = deck.elements;
  // One pass over the elements serves all the parts. The nodes of element i are the entries of
  // e.nodes from first[i] up to but not including first[i + 1], so first needs one entry more than
  // there are elements: with first = 0, 4, 8, element 1 has entries 4 to 7.
  for (std::size_t i = 0; i < e.size(); ++i) {
    const auto p = std::find_if(parts.begin(), parts.end(),
                                [&](const DeckPart* d) { return d->id == e.part[i]; });
    if (p == parts.end()) continue;
    // The list has the same index as its part, which prepare_key relies on when it pairs the two.
    auto& into = nodes[static_cast<std::size_t>(p - parts.begin())];
    for (std::uint64_t k = e.first[i]; k < e.first[i + 1]; ++k) {
      const std::int64_t id = e.nodes[k];
      if (deck.node(id) == nullptr) {
        throw ValueError(
            fmt::format("node {} of element {} of the lap-belt part {} is not in the model deck",
                        id, e.id[i], (*p)->id));
      }
      into.push_back(id);
    }
  }
  // Neighbouring elements share nodes, so an ID comes in several times; unique drops only adjacent
  // repeats and needs the sort before it.
  for (auto& n : nodes) {
    std::sort(n.begin(), n.end());
    n.erase(std::unique(n.begin(), n.end()), n.end());
  }
  return nodes;
}

double distance(const DeckNode& a, const DeckNode& b) {
  return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z);
}

std::array<DeckNode, 3> frame_nodes(const ModelDeck& deck, const FrameNodes& f) {
  if (f.origin == f.y_end || f.origin == f.z_end || f.y_end == f.z_end) {
    throw ValueError(
        fmt::format("the frame's origin, y end and z end must be three nodes, not {}, {} and {}",
                    f.origin, f.y_end, f.z_end));
  }
  const std::array<DeckNode, 3> n{node_of(deck, f.origin, "frame's origin"),
                                  node_of(deck, f.y_end, "frame's y end"),
                                  node_of(deck, f.z_end, "frame's z end")};
  // Tested before the cross product: with a zero length both sides of that comparison are 0, and
  // the error would wrongly speak of parallel directions.
  for (const auto& [end, axis] : {std::pair{&n[1], "y"}, std::pair{&n[2], "z"}}) {
    if (distance(n[0], *end) == 0) {
      throw ValueError(fmt::format(
          "the frame's {} end node {} lies on its origin node {}: the {} direction has no length",
          axis, end->id, n[0].id, axis));
    }
  }
  const double yx = n[1].x - n[0].x, yy = n[1].y - n[0].y, yz = n[1].z - n[0].z;
  const double zx = n[2].x - n[0].x, zy = n[2].y - n[0].y, zz = n[2].z - n[0].z;
  // The length of the cross product is the product of both lengths and the sine of the angle
  // between them.
  const double cross = std::hypot(yy * zz - yz * zy, yz * zx - yx * zz, yx * zy - yy * zx);
  // Comparing with the product of the lengths makes this a limit on the sine alone, whatever the
  // model's length unit. Directions of length 100 and 50 at a right angle give 5000 against a
  // limit of 5e-9.
  if (cross <= 1e-12 * distance(n[0], n[1]) * distance(n[0], n[2])) {
    throw ValueError(fmt::format(
        "the frame's y direction (from node {} to {}) and z direction (to node {}) are parallel",
        n[0].id, n[1].id, n[2].id));
  }
  return n;
}

}  // namespace

PreparedKey prepare_key(const ModelDeck& deck, const KeyChoice& choice) {
  PreparedKey key;
  key.choice = choice;
  const std::vector<const DeckPart*> parts = belt_parts(deck, choice);
  key.left = node_of(deck, choice.left_asis, "left ASIS");
  key.right = node_of(deck, choice.right_asis, "right ASIS");
  // Compared after both lookups, so an ID that is not in the deck is reported as missing even when
  // it was given for both sides.
  if (choice.left_asis == choice.right_asis) {
    throw ValueError(fmt::format("the left and the right ASIS are one node, {}", choice.left_asis));
  }
  if (choice.frame) key.frame = frame_nodes(deck, *choice.frame);
  refuse_marked_ids(deck);
  const auto nodes = part_nodes(deck, parts);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    key.parts.push_back({parts[i]->id, parts[i]->title, parts[i]->elements, nodes[i].size()});
    key.belt.insert(key.belt.end(), nodes[i].begin(), nodes[i].end());
  }
  // Parts can share nodes where they join, so the merged list is made distinct again. Parts with
  // nodes 1, 2, 3 and 3, 4 give the belt 1, 2, 3, 4, while their own counts stay 3 and 2. The
  // read-back compares against this list, so its order matters too.
  std::sort(key.belt.begin(), key.belt.end());
  key.belt.erase(std::unique(key.belt.begin(), key.belt.end()), key.belt.end());
  // The list is ascending, so its last node is the largest and stands for them all.
  if (key.belt.back() > kMaxMarkedNodeId) {
    throw ValueError(fmt::format(
        "the lap-belt node {} has more than nine digits: the marked keyword file's fields hold "
        "nine and a blank",
        key.belt.back()));
  }
  key.asis_distance = distance(key.left, key.right);
  // Both checks are handed the key itself, so they come after its nodes, belt and distance are
  // set. The side check's warning goes in last, behind the belt's.
  key.warnings = belt_warnings(deck, key);
  const SideCheck sides = side_check(deck, key);
  key.sides = sides.text;
  if (sides.warning) key.warnings.push_back(*sides.warning);
  return key;
}

}  // namespace sm
