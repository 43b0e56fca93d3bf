/*
 * Describes the model deck and what was marked in it as lines of text for a user. key_summary sets
 * the order: the deck, the belt and its parts, the ASIS nodes, the sides and the frame. It reads
 * the first of the deck's files, so there must be at least one.
 */
#include "preprocess/key_summary.h"

#include <fmt/format.h>

#include "base/short_list.h"
#include "base/utf8.h"
#include "runs/local_frame.h"

namespace sm {

namespace {

std::string element_counts(const BeltPart& p) {
  std::string text;
  for (std::size_t k = 0; k < kElementKinds; ++k) {
    if (p.elements[k] == 0) continue;
    // The comma depends on the text so far, not on k, so kinds skipped at the start leave none
    // behind. Counts of 0, 12 and 1 give two entries, the last in the singular.
    text +=
        fmt::format("{}{} {} element{}", text.empty() ? "" : ", ", count_text(p.elements[k]),
                    element_kind_name(static_cast<ElementKind>(k)), p.elements[k] == 1 ? "" : "s");
  }
  return text;
}

}  // namespace

std::string position_text(const DeckNode& node) {
  // A plain {} prints the shortest digits that read back as the same value, unlike the six digits
  // of the ASIS distance.
  return fmt::format("({}, {}, {})", node.x, node.y, node.z);
}

std::vector<std::string> key_summary(const ModelDeck& deck, const PreparedKey& key) {
  std::vector<std::string> lines;
  lines.push_back(fmt::format("model deck: {}: {} file{}, {} nodes, {} elements, {} parts",
                              deck.files.front().path, count_text(deck.files.size()),
                              deck.files.size() == 1 ? "" : "s", count_text(deck.nodes.size()),
                              count_text(deck.elements.size()), count_text(deck.parts.size())));
  lines.push_back(fmt::format("lap belt: {} nodes of {} part{}", count_text(key.belt.size()),
                              key.parts.size(), key.parts.size() == 1 ? "" : "s"));
  for (const BeltPart& p : key.parts) {
    lines.push_back(fmt::format("  part {}{}: {}, {} nodes", p.id,
                                p.title.empty() ? "" : " \"" + message_text(p.title) + "\"",
                                element_counts(p), count_text(p.nodes)));
  }
  lines.push_back(fmt::format("left ASIS: node {} at {}", key.left.id, position_text(key.left)));
  lines.push_back(fmt::format("right ASIS: node {} at {}", key.right.id, position_text(key.right)));
  lines.push_back(fmt::format("ASIS distance: {:.6g}", key.asis_distance));
  lines.push_back("sides: " + key.sides);
  if (key.frame) {
    const auto& f = *key.frame;
    // Entries 0, 1 and 2 are paired with the origin, y end and z end IDs, so the frame must be
    // filled in that order.
    lines.push_back(fmt::format("frame: node {} at node {} {}, {} at node {} {}, {} at node {} {}",
                                kOriginId, f[0].id, position_text(f[0]), kYEndId, f[1].id,
                                position_text(f[1]), kZEndId, f[2].id, position_text(f[2])));
  } else {
    lines.push_back("frame: none (the local indicators need one)");
  }
  return lines;
}

}  // namespace sm
