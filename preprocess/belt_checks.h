// What a user would want checked before the marked keyword file is written,
// beyond what refuses it: belt nodes far from the rest of the belt, a belt
// too small for the indicators, and ASIS nodes whose sides look swapped.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/side.h"
#include "deck/model_deck.h"
#include "preprocess/prepared_key.h"

namespace sm {

// The belt's warnings: fewer nodes than the indicators' lateral candidate
// set needs; nodes farther than the choice's outlier distance from the
// bounding box of all other belt nodes; a belt part as far from the others.
std::vector<std::string> belt_warnings(const ModelDeck& deck, const PreparedKey& key);

// The side a part's title names: a word (letters and digits between other
// characters) "left", "lt", "lft", "l" or "links", or "right", "rt", "rgt",
// "r" or "rechts", in any case; none when it names neither or both.
std::optional<Side> title_side(std::string_view title);

// The part-title rule: the model's own left and right are where its parts
// titled left and right lie. When the mean y of the (first) nodes of their
// elements puts the left parts at the larger y, the left ASIS is expected
// at the larger y too, and the other way round; the belt's parts do not
// count. A warning when the ASIS nodes lie the other way.
struct SideCheck {
  std::string text;  // what was checked and found, for the summary
  std::optional<std::string> warning;
};
SideCheck side_check(const ModelDeck& deck, const PreparedKey& key);

}  // namespace sm
