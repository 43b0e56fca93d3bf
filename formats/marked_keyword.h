// The marked keyword file: the texts by which the keyword reader finds both
// ASIS nodes and the lap-belt set, and the cards that carry them, written
// the same by the preprocessor and by the demo batch.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace sm {

inline constexpr std::string_view kLeftAsisHeading = "LEFT-ASIS";
inline constexpr std::string_view kRightAsisHeading = "RIGHT-ASIS";
// The titles that start the lap-belt set; the first is the one written.
inline constexpr std::string_view kBeltSetMarkers[] = {"LapBelt_All_Nodes", "All LapBelt Nodes",
                                                       "All_LapBeltNodes", "LapBelt_AllNodes"};
// The set's own ID, which marks its ID card as no line of nodes.
inline constexpr std::int64_t kBeltSetId = 99999850;
inline constexpr std::string_view kBeltSetIdText = "99999850";

// The headings of the local frame's history nodes, origin, y end and z end.
inline constexpr std::string_view kFrameHeadings[] = {"CoSy origin", "CoSy y end", "CoSy z end"};

// Node IDs of more digits than this would touch the next field of a set's
// card, and the reader splits fields at blanks.
inline constexpr std::int64_t kMaxMarkedNodeId = 999999999;

// How keywords are written: " -" after each asks for the standard layout
// where the model's deck reads long cards.
struct KeywordStyle {
  bool mark_standard = false;
};

// "*DATABASE_HISTORY_NODE_ID" and its field comment.
std::string history_node_keyword(KeywordStyle style = {});
// A history card: the ID in 10 characters, the heading right-aligned in 70.
std::string history_node_card(std::int64_t id, std::string_view heading);

// The lap-belt set, eight IDs to a line in the given order, and its
// *DATABASE_HISTORY_NODE_SET.
std::string belt_set_cards(std::span<const std::int64_t> ids, KeywordStyle style = {});

}  // namespace sm
