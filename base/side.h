// A body side, the one way it is told inside; its texts at the edges.
#pragma once

namespace sm {

enum class Side { Left, Right };
inline constexpr Side kBothSides[] = {Side::Left, Side::Right};

// "left", "right": keys of files (JSON) and of messages.
inline const char* side_key(Side side) { return side == Side::Left ? "left" : "right"; }
// "Left", "Right": headings.
inline const char* side_title(Side side) { return side == Side::Left ? "Left" : "Right"; }

}  // namespace sm
