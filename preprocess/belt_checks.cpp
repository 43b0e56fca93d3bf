/*
 * Looks for signs that the wrong belt or the wrong ASIS sides were chosen, and words them as text
 * without changing the deck or the key. belt_warnings joins three tests: the node count, single
 * outlying nodes and whole parts lying apart. The last two measure distances between bounding
 * boxes against the same limit. side_check stands alone: it takes the model's sides from part
 * titles through title_side and compares them with the ASIS nodes. The belt tests use deck nodes
 * without a null test, so the key must belong to this deck.
 */
#include "preprocess/belt_checks.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <limits>

#include "base/short_list.h"
#include "indicators/base_indicator.h"

namespace sm {

namespace {

// The lateral candidate set is 2 nm nodes, and a set no larger than it stops every run.
constexpr std::size_t kFewestBeltNodes = 2 * BaseIndicator::nm + 1;

// Starts inside out, low at +infinity and high at -infinity, so that the first point added sets
// both bounds on each axis.
struct Box {
  std::array<double, 3> low{std::numeric_limits<double>::infinity(),
                            std::numeric_limits<double>::infinity(),
                            std::numeric_limits<double>::infinity()};
  std::array<double, 3> high{-std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()};
  void add(const std::array<double, 3>& p) {
    for (std::size_t a = 0; a < 3; ++a) {
      low[a] = std::min(low[a], p[a]);
      high[a] = std::max(high[a], p[a]);
    }
  }
  // Only for a box that holds a point: the infinite corners of an empty one would stretch this box
  // over all space.
  void add(const Box& b) {
    add(b.low);
    add(b.high);
  }
  bool empty() const { return low[0] > high[0]; }
  // Each axis gives the gap to the nearer face, or 0 between the faces. For a box from 0 to 10 on
  // each axis, the point (13, 14, 5) has gaps 3, 4 and 0, so its distance is 5.
  double distance_to(const std::array<double, 3>& p) const {
    double sum = 0;
    for (std::size_t a = 0; a < 3; ++a) {
      const double d = std::max({low[a] - p[a], 0.0, p[a] - high[a]});
      sum += d * d;
    }
    return std::sqrt(sum);
  }
  double distance_to(const Box& b) const {
    double sum = 0;
    for (std::size_t a = 0; a < 3; ++a) {
      const double d = std::max({low[a] - b.high[a], 0.0, b.low[a] - high[a]});
      sum += d * d;
    }
    return std::sqrt(sum);
  }
};

std::array<double, 3> at(const DeckNode& n) { return {n.x, n.y, n.z}; }

// Per axis the two smallest and two largest values, so that the box of all
// points but one is known for each point without building it anew.
struct TwoExtremes {
  double first = std::numeric_limits<double>::infinity();
  double second = std::numeric_limits<double>::infinity();
  std::size_t first_index = 0;
  // A value equal to the smallest goes to second, so leaving one of two equal points out still
  // gives their common value. After 5, 2, 7 the pair is 2 and 5: without(1) is 5, without the
  // others 2.
  void add(double v, std::size_t i) {
    if (v < first) {
      second = first;
      first = v;
      first_index = i;
    } else if (v < second) {
      second = v;
    }
  }
  double without(std::size_t i) const { return i == first_index ? second : first; }
};

std::vector<std::string> outliers(const ModelDeck& deck, const PreparedKey& key) {
  const std::size_t n = key.belt.size();
  // A lone node has no others: their box would be empty and its distance infinite.
  if (n < 2) return {};
  std::vector<std::array<double, 3>> points(n);
  for (std::size_t i = 0; i < n; ++i) points[i] = at(*deck.node(key.belt[i]));
  std::array<TwoExtremes, 3> low, high;  // high holds negated values
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t a = 0; a < 3; ++a) {
      low[a].add(points[i][a], i);
      high[a].add(-points[i][a], i);
    }
  }
  const double limit = key.choice.outlier_distance;
  std::vector<std::int64_t> far;
  double farthest = 0;
  std::int64_t farthest_id = 0;
  for (std::size_t i = 0; i < n; ++i) {
    Box others;
    for (std::size_t a = 0; a < 3; ++a) {
      others.low[a] = low[a].without(i);
      // Negation turns the largest into the smallest: of 3 and 8, held as -3 and -8, leaving out
      // the 8 gives -3, and so 3 again.
      others.high[a] = -high[a].without(i);
    }
    const double d = others.distance_to(points[i]);
    if (d > limit) {
      far.push_back(key.belt[i]);
      if (d > farthest) {
        farthest = d;
        farthest_id = key.belt[i];
      }
    }
  }
  if (far.empty()) return {};
  if (far.size() == 1) {
    return {fmt::format(
        "the lap-belt node {} lies {:.6g} from the bounding box of the other belt nodes, more "
        "than {:.6g}: is it a node of the lap belt?",
        far[0], farthest, limit)};
  }
  return {fmt::format(
      "{} lap-belt nodes lie more than {:.6g} from the bounding box of the other belt nodes "
      "(node {} {:.6g}): {}",
      count_text(far.size()), limit, farthest_id, farthest, short_list(far))};
}

// A belt part whose nodes lie as far from the other parts' nodes as an
// outlying node would: the wrong part chosen, most likely.
std::vector<std::string> far_parts(const ModelDeck& deck, const PreparedKey& key) {
  if (key.parts.size() < 2) return {};
  // Nodes that lie apart together are in each other's box of other nodes, so outliers can miss a
  // whole part; here the parts are measured against one another. One pass over the elements fills
  // all the boxes.
  std::vector<Box> boxes(key.parts.size());
  const DeckElements& e = deck.elements;
  for (std::size_t i = 0; i < e.size(); ++i) {
    const auto p = std::find_if(key.parts.begin(), key.parts.end(),
                                [&](const BeltPart& b) { return b.id == e.part[i]; });
    if (p == key.parts.end()) continue;
    Box& box = boxes[static_cast<std::size_t>(p - key.parts.begin())];
    // The nodes of element i are the run of e.nodes from first[i] up to, not including, first[i +
    // 1]. A node shared by two parts lies in both boxes and brings their distance to 0.
    for (std::uint64_t k = e.first[i]; k < e.first[i + 1]; ++k) box.add(at(*deck.node(e.nodes[k])));
  }
  std::vector<std::string> out;
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    // One box spans all the other parts, so a part between two distant ones is not far. With parts
    // along one axis at 0 to 10, 200 to 210 and 500 to 510, the middle one has distance 0, the
    // first 190 and the last 290.
    Box others;
    for (std::size_t j = 0; j < boxes.size(); ++j) {
      if (j != i && !boxes[j].empty()) others.add(boxes[j]);
    }
    const double d = others.distance_to(boxes[i]);
    if (!others.empty() && d > key.choice.outlier_distance) {
      out.push_back(fmt::format(
          "the lap-belt part {} lies {:.6g} from the other belt parts, more than {:.6g}: is it a "
          "part of the lap belt?",
          key.parts[i].id, d, key.choice.outlier_distance));
    }
  }
  return out;
}

std::string lower(std::string_view s) {
  std::string out(s);
  // The cast matters: tolower is undefined for a negative char, which a byte of non-ASCII text can
  // be.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

std::vector<std::string> belt_warnings(const ModelDeck& deck, const PreparedKey& key) {
  std::vector<std::string> out;
  if (key.belt.size() < kFewestBeltNodes) {
    out.push_back(fmt::format(
        "the lap belt has {} nodes: the indicators choose among the {} laterally nearest to an "
        "ASIS node, and need at least {}",
        key.belt.size(), 2 * BaseIndicator::nm, kFewestBeltNodes));
  }
  for (std::string& w : outliers(deck, key)) out.push_back(std::move(w));
  for (std::string& w : far_parts(deck, key)) out.push_back(std::move(w));
  return out;
}

std::optional<Side> title_side(std::string_view title) {
  bool left = false, right = false;
  std::size_t i = 0;
  while (i < title.size()) {
    while (i < title.size() && !std::isalnum(static_cast<unsigned char>(title[i]))) ++i;
    const std::size_t start = i;
    while (i < title.size() && std::isalnum(static_cast<unsigned char>(title[i]))) ++i;
    // Only whole words count: "SEAT_LT-2" splits into seat, lt and 2 and is left, while "LT2" and
    // "upright" name no side. Separators at the end of the title leave an empty word, which
    // matches nothing.
    const std::string word = lower(title.substr(start, i - start));
    if (word == "left" || word == "lt" || word == "lft" || word == "l" || word == "links")
      left = true;
    if (word == "right" || word == "rt" || word == "rgt" || word == "r" || word == "rechts")
      right = true;
  }
  if (left == right) return std::nullopt;
  return left ? Side::Left : Side::Right;
}

// Titles give each part a side, then the elements of those parts give each side a mean y, in which
// a part weighs by its number of elements. Only the order of the two means is compared with that
// of the ASIS nodes, so the y axis may point either way. With means of 250 left and -240 right, a
// left ASIS at -115 and a right one at 118 give the warning.
SideCheck side_check(const ModelDeck& deck, const PreparedKey& key) {
  // Per side: the parts titled so, and the sum and count of their elements' first nodes' y.
  struct Sided {
    std::size_t parts = 0;
    double sum = 0;
    std::size_t count = 0;
  };
  // Indexed by the value of Side; the code below reads 0 as left and 1 as right.
  std::array<Sided, 2> sided;
  std::vector<std::optional<Side>> part_side(deck.parts.size());
  for (std::size_t i = 0; i < deck.parts.size(); ++i) {
    const DeckPart& p = deck.parts[i];
    const bool belt = std::any_of(key.parts.begin(), key.parts.end(),
                                  [&](const BeltPart& b) { return b.id == p.id; });
    // Belt parts keep no side, so their elements are passed over below as well.
    if (belt) continue;
    part_side[i] = title_side(p.title);
    if (part_side[i]) ++sided[static_cast<std::size_t>(*part_side[i])].parts;
  }
  if (sided[0].parts == 0 || sided[1].parts == 0) {
    return {"not checked: the model's part titles do not name both sides", std::nullopt};
  }
  const DeckElements& e = deck.elements;
  std::int64_t last_part = 0;
  std::optional<Side> last_side;
  for (std::size_t i = 0; i < e.size(); ++i) {
    // The part is looked up only when it changes from one element to the next. The test for i == 0
    // is needed because the first element's part may equal the starting value 0.
    if (e.part[i] != last_part || i == 0) {
      last_part = e.part[i];
      const DeckPart* p = deck.part(last_part);
      // The subtraction gives the index in part_side, which runs parallel to deck.parts; deck.part
      // must therefore point into that vector.
      last_side =
          p == nullptr ? std::nullopt : part_side[static_cast<std::size_t>(p - deck.parts.data())];
    }
    // An element without nodes has no first node: the index would reach the next element's, or the
    // end of the list.
    if (!last_side || e.first[i] == e.first[i + 1]) continue;
    const DeckNode* n = deck.node(e.nodes[e.first[i]]);
    if (n == nullptr) continue;
    Sided& s = sided[static_cast<std::size_t>(*last_side)];
    s.sum += n->y;
    ++s.count;
  }
  if (sided[0].count == 0 || sided[1].count == 0) {
    return {"not checked: the model's parts titled left or right have no elements", std::nullopt};
  }
  const double left_y = sided[0].sum / static_cast<double>(sided[0].count);
  const double right_y = sided[1].sum / static_cast<double>(sided[1].count);
  // With equal values neither side is larger, and the comparisons below would take that for an
  // order.
  if (left_y == right_y || key.left.y == key.right.y) {
    return {"not checked: the model's sides, or the ASIS nodes, lie at the same y", std::nullopt};
  }
  const bool model_left_larger = left_y > right_y;
  const bool asis_left_larger = key.left.y > key.right.y;
  const auto parts = [](std::size_t n) {
    return fmt::format("{} part{}", count_text(n), n == 1 ? "" : "s");
  };
  const std::string found = fmt::format(
      "the model's parts titled left ({}) lie at a mean y of {:.6g}, those titled right ({}) at "
      "{:.6g}",
      parts(sided[0].parts), left_y, parts(sided[1].parts), right_y);
  if (model_left_larger == asis_left_larger) {
    return {fmt::format("the left ASIS lies on the model's left: {}", found), std::nullopt};
  }
  return {fmt::format("the left ASIS lies on the model's right: {}", found),
          fmt::format("the left ASIS node {} has the {} y ({:.6g}, the right ASIS node {} {:.6g}), "
                      "but {}: are the sides swapped?",
                      key.left.id, asis_left_larger ? "larger" : "smaller", key.left.y,
                      key.right.id, key.right.y, found)};
}

}  // namespace sm
