#include "preprocess/marked_key_text.h"

#include <fmt/format.h>

#include <array>

#include "base/utf8.h"
#include "base/version.h"
#include "formats/marked_keyword.h"
#include "preprocess/key_summary.h"
#include "runs/local_frame.h"

namespace sm {

namespace {

constexpr std::array<std::int64_t, 3> kFrameIds{kOriginId, kYEndId, kZEndId};
// Ties the x, y and z motion of a set's nodes together.
constexpr int kAllTranslations = 7;
// Titles and paths in the comment stay on their line, however long.
constexpr std::size_t kCommentChars = 1000;

std::string keyword(const char* name, KeywordStyle style) {
  return fmt::format("*{}{}\n", name, style.mark_standard ? " -" : "");
}

// Each frame node at its model node, tied to it: coincident nodes whose
// translations are one move as one, and three of them turn with the pelvis.
std::string frame_cards(const std::array<DeckNode, 3>& frame, KeywordStyle style) {
  // Free format (commas) keeps every digit of the coordinates, whatever the deck's card layout.
  std::string text = keyword("NODE", style) + "$# nid,x,y,z\n";
  for (std::size_t i = 0; i < 3; ++i) {
    text += fmt::format("{},{},{},{}\n", kFrameIds[i], frame[i].x, frame[i].y, frame[i].z);
  }
  for (std::size_t i = 0; i < 3; ++i) {
    text += keyword("SET_NODE_LIST_TITLE", style);
    text += fmt::format("{} tie\n", kFrameHeadings[i]);
    text += "$#     sid\n";
    text += fmt::format("{:>10}\n", kFrameIds[i]);
    text += "$#    nid1      nid2\n";
    text += fmt::format("{:>10}{:>10}\n", kFrameIds[i], frame[i].id);
  }
  for (std::size_t i = 0; i < 3; ++i) {
    text += keyword("CONSTRAINED_NODE_SET", style);
    text += "$#    nsid       dof\n";
    text += fmt::format("{:>10}{:>10}\n", kFrameIds[i], kAllTranslations);
  }
  return text;
}

}  // namespace

std::string marked_key_text(const ModelDeck& deck, const PreparedKey& key) {
  const KeywordStyle style{deck.long_cards};
  std::string text = "*KEYWORD\n";
  text += fmt::format(
      "$ The marked keyword file of the submarining evaluation (submarining {}): both ASIS\n"
      "$ nodes and the lap-belt nodes as history nodes{}. Include it in the model.\n",
      program_version(), key.frame ? ", and the local frame's three nodes" : "");
  for (const std::string& line : key_summary(deck, key))
    text += "$ " + message_text(line, kCommentChars) + "\n";
  for (const std::string& w : key.warnings)
    text += "$ warning: " + message_text(w, kCommentChars) + "\n";
  text += history_node_keyword(style);
  text += history_node_card(key.left.id, kLeftAsisHeading);
  text += history_node_card(key.right.id, kRightAsisHeading);
  if (key.frame) {
    for (std::size_t i = 0; i < 3; ++i) text += history_node_card(kFrameIds[i], kFrameHeadings[i]);
  }
  text += belt_set_cards(key.belt, style);
  if (key.frame) text += frame_cards(*key.frame, style);
  text += "*END\n";
  return text;
}

}  // namespace sm
