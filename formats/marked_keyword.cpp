/*
 * Formats keyword cards as fixed-width text, each block opened by keyword(). The belt set's title
 * and ID come from the constants that the keyword reader searches for, so writer and reader stay
 * in step.
 */
#include "formats/marked_keyword.h"

#include <fmt/format.h>

namespace sm {

namespace {

std::string keyword(std::string_view name, KeywordStyle style) {
  return fmt::format("*{}{}\n", name, style.mark_standard ? " -" : "");
}

}  // namespace

std::string history_node_keyword(KeywordStyle style) {
  return keyword("DATABASE_HISTORY_NODE_ID", style) +
         "$#      id                                                             heading\n";
}

std::string history_node_card(std::int64_t id, std::string_view heading) {
  // The widths are minimums: a longer ID is not cut but shifts the heading to the right.
  return fmt::format("{:>10}{:>70}\n", id, heading);
}

std::string belt_set_cards(std::span<const std::int64_t> ids, KeywordStyle style) {
  std::string text = keyword("SET_NODE_LIST_TITLE", style);
  text += fmt::format("{}\n", kBeltSetMarkers[0]);
  text += "$#     sid       da1       da2       da3       da4    solver\n";
  text += fmt::format("{:>10}       0.0       0.0       0.0       0.0MECH\n", kBeltSetId);
  text += "$#    nid1      nid2      nid3      nid4      nid5      nid6      nid7      nid8\n";
  for (std::size_t i = 0; i < ids.size(); ++i) {
    text += fmt::format("{:>10}", ids[i]);
    // Breaks after every eighth ID and after the last: 8 IDs fill one line, 9 take two, and none
    // write no line.
    if (i % 8 == 7 || i + 1 == ids.size()) text += '\n';
  }
  text += keyword("DATABASE_HISTORY_NODE_SET", style);
  text += fmt::format("{:>10}\n", kBeltSetId);
  return text;
}

}  // namespace sm
