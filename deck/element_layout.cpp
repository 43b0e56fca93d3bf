#include "deck/element_layout.h"

#include <set>
#include <vector>

namespace sm {

namespace {

std::vector<std::string_view> options_of(std::string_view rest) {
  std::vector<std::string_view> words;
  while (!rest.empty()) {
    if (rest.front() == '_') {
      rest.remove_prefix(1);
      continue;
    }
    const std::size_t end = rest.find('_');
    words.push_back(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
  }
  return words;
}

// Counts the cards `words` add, each word of `one_card` one card and at most
// one word of `exclusive`; false for a word outside both.
bool count_option_cards(const std::vector<std::string_view>& words,
                        const std::set<std::string_view>& exclusive,
                        const std::set<std::string_view>& one_card, std::uint8_t& cards) {
  bool had_exclusive = false;
  std::set<std::string_view> seen;
  for (const std::string_view w : words) {
    if (!seen.insert(w).second) return false;
    if (exclusive.contains(w)) {
      if (had_exclusive) return false;
      had_exclusive = true;
      ++cards;
    } else if (one_card.contains(w)) {
      ++cards;
    } else {
      return false;
    }
  }
  return true;
}

ElementLayout shell() {
  ElementLayout l;
  l.kind = ElementKind::Shell;
  l.widths = {8, 8, 8, 8, 8, 8, 8, 8, 8, 8};  // EID PID N1..N8
  l.fields = 10;
  l.node_fields = 0b1111111100;
  l.required_nodes = 3;  // a triangle repeats its third node
  return l;
}

ElementLayout seatbelt() {
  ElementLayout l;
  l.kind = ElementKind::Seatbelt;
  l.widths = {8, 8, 8, 8, 8, 16, 8, 8};  // EID PID N1 N2 SBRID SLEN N3 N4
  l.fields = 8;
  l.node_fields = 0b11001100;
  l.required_nodes = 2;
  return l;
}

ElementLayout beam() {
  ElementLayout l;
  l.kind = ElementKind::Beam;
  // EID PID N1 N2 N3 RT1 RR1 RT2 RR2 LOCAL; N3 only orients the beam, it
  // is no node of its length.
  l.widths = {8, 8, 8, 8, 8, 8, 8, 8, 8, 8};
  l.fields = 10;
  l.node_fields = 0b1100;
  l.required_nodes = 2;
  return l;
}

ElementLayout solid() {
  ElementLayout l;
  l.kind = ElementKind::Solid;
  l.widths = {8, 8, 8, 8, 8, 8, 8, 8, 8, 8};  // EID PID, then N1..N8 in the old layout
  l.fields = 10;
  l.node_fields = 0b1111111100;
  l.required_nodes = 4;  // a tetrahedron
  l.nodes_may_follow = true;
  return l;
}

ElementLayout discrete() {
  ElementLayout l;
  l.kind = ElementKind::Discrete;
  l.widths = {8, 8, 8, 8, 8, 16, 8, 16};  // EID PID N1 N2 VID S PF OFFSET
  l.fields = 8;
  l.node_fields = 0b1100;
  l.required_nodes = 1;  // a spring to ground has no second node
  return l;
}

}  // namespace

const char* element_kind_name(ElementKind kind) {
  switch (kind) {
    case ElementKind::Shell:
      return "shell";
    case ElementKind::Seatbelt:
      return "seat-belt";
    case ElementKind::Beam:
      return "beam";
    case ElementKind::Solid:
      return "solid";
    case ElementKind::Discrete:
      return "discrete";
  }
  return "";
}

ElementKeyword element_keyword(std::string_view name) {
  const auto with_options = [&](std::string_view base, ElementLayout layout,
                                const std::set<std::string_view>& exclusive,
                                const std::set<std::string_view>& one_card,
                                const std::set<std::string_view>& no_element) -> ElementKeyword {
    const std::vector<std::string_view> words = options_of(name.substr(base.size()));
    if (!words.empty() && no_element.contains(words.front())) return {};
    layout.keyword = std::string(name);
    if (!count_option_cards(words, exclusive, one_card, layout.extra_cards))
      return {std::nullopt, true};
    return {std::move(layout), false};
  };
  const auto is = [&](std::string_view base) {
    return name == base || (name.starts_with(base) && name[base.size()] == '_');
  };
  if (is("ELEMENT_SHELL")) {
    ElementKeyword k = with_options("ELEMENT_SHELL", shell(), {"THICKNESS", "BETA", "MCID"},
                                    {"OFFSET", "DOF"}, {"NURBS"});
    if (k.layout) {
      const auto words = options_of(name.substr(13));
      for (const auto w : words) {
        if (w == "THICKNESS" || w == "BETA" || w == "MCID")
          k.layout->extra_card_for_eight_nodes = true;
      }
    }
    return k;
  }
  if (is("ELEMENT_SEATBELT")) {
    // ELEMENT_SEATBELT_RETRACTOR, _SLIPRING and the like are no elements.
    if (name != "ELEMENT_SEATBELT") return {};
    ElementLayout l = seatbelt();
    l.keyword = std::string(name);
    return {std::move(l), false};
  }
  if (is("ELEMENT_BEAM")) {
    return with_options("ELEMENT_BEAM", beam(), {"THICKNESS", "SCALAR", "SCALR", "SECTION"},
                        {"PID", "OFFSET", "ORIENTATION"}, {"PULLEY", "SOURCE"});
  }
  if (is("ELEMENT_SOLID")) {
    ElementKeyword k = with_options("ELEMENT_SOLID", solid(), {}, {"ORTHO"}, {"PERI"});
    if (k.layout) k.layout->extra_cards = static_cast<std::uint8_t>(k.layout->extra_cards * 2);
    return k;
  }
  if (is("ELEMENT_DISCRETE")) {
    return with_options("ELEMENT_DISCRETE", discrete(), {}, {"LCO"}, {"SPHERE"});
  }
  return {};
}

}  // namespace sm
