// The demo's model deck: what a body model's keyword files hold of the
// sled model the demo runs were made from, as a main file with includes
// (nodes, body parts, the lap belt), for trying the preprocessor on.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace sm {

struct DemoNode {
  std::int64_t id;
  double x, y, z;  // initial position, mm
};

// The files of the deck, each as a path relative to the deck's folder and
// its text, the main file ("main.k") first. `nodes` are the runs' nodes in
// their order: both ASIS, the frame's three, the belt's, then the others;
// the frame's nodes are the pelvis nodes of DemoNodes in the deck.
std::vector<std::pair<std::string, std::string>> demo_deck_files(const std::vector<DemoNode>& nodes,
                                                                 int belt);

}  // namespace sm
