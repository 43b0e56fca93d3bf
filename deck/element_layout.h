// How the element keywords the preprocessor reads lay out their cards: the
// fields of the first card, which of them hold the element's nodes, and the
// cards an option adds after it (a shell's thicknesses, a solid's
// orientation). Keywords of other elements hold no belt and are skipped.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sm {

enum class ElementKind : std::uint8_t { Shell, Seatbelt, Beam, Solid, Discrete };
inline constexpr std::size_t kElementKinds = 5;

// "shell", "seat-belt", "beam", "solid", "discrete".
const char* element_kind_name(ElementKind kind);

struct ElementLayout {
  ElementKind kind{};
  std::string keyword;  // as named in the deck, for messages: "ELEMENT_SHELL_THICKNESS"
  // The first card: standard widths (EID and PID first), and a bit per field
  // that holds a node.
  std::array<std::uint8_t, 10> widths{};
  std::uint8_t fields = 0;
  std::uint16_t node_fields = 0;
  std::uint8_t required_nodes = 0;  // the leading node fields that must not be blank
  // A solid's nodes on a card of their own after EID and PID (the solver's
  // current layout), unless the first card holds them already (its old one).
  bool nodes_may_follow = false;
  std::uint8_t extra_cards = 0;  // after the element's node cards
  // One more card for an eight-node shell (its other four thicknesses).
  bool extra_card_for_eight_nodes = false;
};

// What a keyword is to the reader: an element keyword with its layout, one
// with an option the reader does not know (its name, to warn of it), or no
// element keyword of the five kinds.
struct ElementKeyword {
  std::optional<ElementLayout> layout;
  bool unknown_option = false;
};
ElementKeyword element_keyword(std::string_view name);

// The widths of a solid's node card.
inline constexpr std::array<std::uint8_t, 10> kSolidNodeCard{8, 8, 8, 8, 8, 8, 8, 8, 8, 8};

}  // namespace sm
