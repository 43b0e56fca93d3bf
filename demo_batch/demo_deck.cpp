/*
 * Turns the runs' node list into the text of a small keyword deck, a main file and three includes,
 * and returns it in memory as path and text pairs. Nodes are told apart by their position in the
 * list alone, so the node, body and belt builders rely on the same order and belt count. The node
 * builder writes every node's coordinates, and the element builders refer to those nodes by ID.
 * Body and belt use separate part, section and material IDs, since the includes are read as one
 * model.
 */
#include "demo_batch/demo_deck.h"

#include <fmt/format.h>

#include "demo_batch/demo_batch.h"

namespace sm {

namespace {

constexpr std::int64_t kLeftPelvisPart = 11;
constexpr std::int64_t kRightPelvisPart = 12;
constexpr std::int64_t kSacrumPart = 13;
constexpr std::size_t kFirstBelt = 5;  // index of the first belt node in the runs' order

// `section` and `material` must be the IDs of cards written in the same deck: 1 and 1 for the
// body, 2 and 2 for the belt's shells, 3 and 3 for its seat-belt elements. The widths keep each
// number in its ten-column field.
std::string part(std::int64_t id, const std::string& title, int section, int material) {
  return fmt::format("*PART\n$# title\n{}\n$#     pid     secid       mid\n{:>10}{:>10}{:>10}\n",
                     title, id, section, material);
}

std::string nodes_file(const std::vector<DemoNode>& nodes) {
  // In the order of list positions 2, 3 and 4: the node at position 3 is written as 1004, with its
  // own coordinates.
  const std::int64_t pelvis[] = {DemoNodes::pelvis_origin, DemoNodes::pelvis_y_end,
                                 DemoNodes::pelvis_z_end};
  std::string text =
      "*KEYWORD\n*NODE\n$#   nid               x               y               z      tc      rc\n";
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const DemoNode& n = nodes[i];
    // The runs' frame nodes are made by the marked keyword file: the deck
    // has the pelvis nodes they are tied to.
    const std::int64_t id = i >= 2 && i < kFirstBelt ? pelvis[i - 2] : n.id;
    // Fields are fixed columns, 8 wide for the ID and 16 for a coordinate; a longer ID would push
    // the rest of the line out of place.
    text += fmt::format("{:>8}{:>16.6f}{:>16.6f}{:>16.6f}{:>8}{:>8}\n", id, n.x, n.y, n.z, 0, 0);
  }
  return text + "*END\n";
}

// Writes a solid's eight node fields with `d` repeated from the fourth on, which makes it a
// tetrahedron. Advances the caller's `eid`, so successive calls never reuse an element ID.
std::string tetra(std::int64_t& eid, std::int64_t pid, std::int64_t a, std::int64_t b,
                  std::int64_t c, std::int64_t d) {
  return fmt::format("{:>8}{:>8}\n{:>8}{:>8}{:>8}{:>8}{:>8}{:>8}{:>8}{:>8}\n", eid++, pid, a, b, c,
                     d, d, d, d, d);
}

// The pelvis halves as tetrahedra of the other nodes on their side, each
// with its ASIS node, and the sacrum that carries the frame's nodes.
std::string body_file(const std::vector<DemoNode>& nodes, int belt) {
  std::string text = "*KEYWORD\n";
  text += part(kLeftPelvisPart, "Pelvis_L", 1, 1);
  text += part(kRightPelvisPart, "Pelvis_R", 1, 1);
  text += part(kSacrumPart, "Sacrum", 1, 1);
  text += "*SECTION_SOLID\n$#   secid    elform\n         1         1\n";
  text +=
      "*MAT_ELASTIC\n$#     mid        ro         e        pr\n         1   1.5e-06      10.0"
      "      0.35\n";
  text +=
      "*ELEMENT_SOLID\n$#   eid     pid\n$#    n1      n2      n3      n4      n5      n6      "
      "n7      n8\n";
  std::int64_t eid = 1;
  std::vector<std::int64_t> side[2];
  // Starts behind the belt's nodes; a node at y = 0 counts as left.
  for (std::size_t i = kFirstBelt + static_cast<std::size_t>(belt); i < nodes.size(); ++i)
    side[nodes[i].y >= 0 ? 0 : 1].push_back(nodes[i].id);
  const std::int64_t asis[] = {DemoNodes::left_asis, DemoNodes::right_asis};
  const std::int64_t parts[] = {kLeftPelvisPart, kRightPelvisPart};
  for (int s = 0; s < 2; ++s) {
    const auto& v = side[s];
    if (v.size() >= 3) {
      text += tetra(eid, parts[s], asis[s], v[0], v[1], v[2]);
    } else {
      // With fewer than three nodes on a side, the pelvis nodes stand in, so each half still has
      // an element holding its ASIS node.
      text += tetra(eid, parts[s], asis[s], DemoNodes::pelvis_origin, DemoNodes::pelvis_y_end,
                    DemoNodes::pelvis_z_end);
    }
    // Takes the rest in fours, without sharing nodes. With 9 nodes, 0 to 2 went into the first
    // tetrahedron, 3 to 6 make the second, and 7 and 8 are in no element.
    for (std::size_t k = 3; k + 4 <= v.size(); k += 4)
      text += tetra(eid, parts[s], v[k], v[k + 1], v[k + 2], v[k + 3]);
  }
  // Sharing the left ASIS node joins the sacrum to the left half.
  text += tetra(eid, kSacrumPart, DemoNodes::pelvis_origin, DemoNodes::pelvis_y_end,
                DemoNodes::pelvis_z_end, DemoNodes::left_asis);
  return text + "*END\n";
}

// Shells (triangles) across the middle third of the lap, seat-belt elements
// from there to both ends; the two parts share a node at each seam.
std::string belt_file(const std::vector<DemoNode>& nodes, int belt) {
  // `b` counts from the belt's first node; the list must hold all `belt` of them, as the index
  // isn't checked.
  const auto id = [&](int b) { return nodes[kFirstBelt + static_cast<std::size_t>(b)].id; };
  const int first = belt / 3, last = 2 * belt / 3;
  std::string text = "*KEYWORD\n";
  text += part(DemoNodes::belt_shell_part, "Lap belt (shell)", 2, 2);
  text += part(DemoNodes::belt_seatbelt_part, "Lap belt (1D)", 3, 3);
  text +=
      "*SECTION_SHELL\n$#   secid    elform      shrf       nip\n         2         2       "
      "1.0         2\n$#      t1\n       1.2\n";
  text += "*SECTION_SEATBELT\n$#   secid      area\n         3       0.2\n";
  text +=
      "*MAT_ELASTIC\n$#     mid        ro         e        pr\n         2   1.0e-06      20.0"
      "      0.30\n";
  text +=
      "*MAT_SEATBELT\n$#     mid      mpul     llcid     ulcid      lmin\n         3     "
      "0.001         0         0       0.0\n";
  text += "*ELEMENT_SHELL\n$#   eid     pid      n1      n2      n3      n4\n";
  std::int64_t eid = 5001;
  // Each triangle starts one node after the last, repeating its third node as the fourth. For 20
  // belt nodes, `first` is 6 and `last` 13, giving six shells from 6-7-8 to 11-12-13.
  for (int b = first; b + 2 <= last; ++b) {
    text += fmt::format("{:>8}{:>8}{:>8}{:>8}{:>8}{:>8}\n", eid++, DemoNodes::belt_shell_part,
                        id(b), id(b + 1), id(b + 2), id(b + 2));
  }
  text += "*ELEMENT_SEATBELT\n$#   eid     pid      n1      n2   sbrid            slen\n";
  for (int b = 0; b + 1 < belt; ++b) {
    // Leaves out the stretch the shells cover: for 20 nodes the elements run 0-1 to 5-6 and 13-14
    // to 18-19, meeting the shells at nodes 6 and 13.
    if (b >= first && b < last) continue;
    text += fmt::format("{:>8}{:>8}{:>8}{:>8}{:>8}{:>16}\n", eid++, DemoNodes::belt_seatbelt_part,
                        id(b), id(b + 1), 0, "0.0");
  }
  return text + "*END\n";
}

}  // namespace

std::vector<std::pair<std::string, std::string>> demo_deck_files(const std::vector<DemoNode>& nodes,
                                                                 int belt) {
  const std::string main =
      "*KEYWORD\n"
      "*TITLE\n"
      "Demo sled model: a body model's pelvis and a lap belt\n"
      "$ Nodes, body and belt are in includes, as in a body model's deck.\n"
      "*INCLUDE_PATH_RELATIVE\n"
      "mesh\n"
      "*INCLUDE\n"
      "nodes.k\n"
      "*INCLUDE\n"
      "body.k\n"
      "*INCLUDE\n"
      "belt/lap_belt.k\n"
      "*END\n";
  // These paths must agree with the include lines above: `nodes.k` is found through the `mesh`
  // search path, the other two relative to the main file.
  return {{"main.k", main},
          {"mesh/nodes.k", nodes_file(nodes)},
          {"body.k", body_file(nodes, belt)},
          {"belt/lap_belt.k", belt_file(nodes, belt)}};
}

}  // namespace sm
