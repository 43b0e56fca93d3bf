// The model deck reader on a deck of a full body model's size, for
// bench/read-deck: "write DIR" makes the deck (a main file and 50 includes:
// a million nodes, two million solid and shell elements, and the keywords
// the reader skips, about 300 MB), "read MAIN" reads it as prepare-key does,
// "whole MAIN" reads the same files whole and does nothing with them.
#include <fmt/format.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "base/read_input.h"
#include "deck/deck_reader.h"

namespace {

namespace fs = std::filesystem;

constexpr int kNodeFiles = 10;
constexpr int kSolidFiles = 20;
constexpr int kShellFiles = 15;
constexpr int kOtherFiles = 4;  // materials, curves, contacts: skipped
// Node and element ids must fit the eight-column fields below. The width in fmt is a minimum, so
// an id of nine digits would push the rest of its line to the right.
constexpr std::int64_t kNodes = 1'000'000;
constexpr std::int64_t kSolids = 1'200'000;
constexpr std::int64_t kShells = 800'000;
constexpr std::int64_t kParts = 1000;

void write(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  // One check covers opening, writing and flushing, since a stream that failed stays failed.
  if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

// A pseudo-random but fixed coordinate for node n.
double coordinate(std::int64_t n, int axis) {
  // Unsigned arithmetic, so the product wraps instead of overflowing, and each run writes the same
  // deck.
  const std::uint64_t h =
      static_cast<std::uint64_t>(n) * 0x9E3779B97F4A7C15ull + axis * 0x632BE5ABull;
  // The remainder is 0 to 1,999,999, so coordinates run from -1000.000 to 999.999 in steps of
  // 0.001.
  return static_cast<double>((h >> 20) % 2000000) / 1000.0 - 1000.0;
}

// Ids wrap into 1 to kNodes, so each one names a node that is written. Element 1 starts with nodes
// 8 and 139; the corners of one element differ, as k * 131 stays far below kNodes.
std::int64_t node_of(std::int64_t element, int k) { return 1 + (element * 7 + k * 131) % kNodes; }

// Each group of files adds its include lines to `main`, which is written last.
void write_deck(const fs::path& dir) {
  fs::create_directories(dir / "mesh");
  fs::create_directories(dir / "model");
  std::string main = "*KEYWORD\n*TITLE\nA body model's size of deck for the reader's benchmark\n";
  // With this path set, mesh files are included by bare name, while those in model/ carry their
  // folder.
  main += "*INCLUDE_PATH_RELATIVE\nmesh\n";
  for (int f = 0; f < kNodeFiles; ++f) {
    std::string text =
        "*KEYWORD\n*NODE\n$#   nid               x               y               z      tc      "
        "rc\n";
    // File 0 holds nodes 1 to 100,000, file 1 starts at 100,001, and the last ends at 1,000,000,
    // without gaps or repeats.
    for (std::int64_t n = 1 + f * kNodes / kNodeFiles; n <= (f + 1) * kNodes / kNodeFiles; ++n) {
      text += fmt::format("{:>8}{:>16.6f}{:>16.6f}{:>16.6f}{:>8}{:>8}\n", n, coordinate(n, 0),
                          coordinate(n, 1), coordinate(n, 2), 0, 0);
    }
    write(dir / "mesh" / fmt::format("nodes_{:02}.k", f), text + "*END\n");
    main += fmt::format("*INCLUDE\nnodes_{:02}.k\n", f);
  }
  // Runs on from the solids through the shells, so no element id occurs twice.
  std::int64_t eid = 1;
  for (int f = 0; f < kSolidFiles; ++f) {
    std::string text =
        "*KEYWORD\n*ELEMENT_SOLID\n$#   eid     pid\n$#    n1      n2      n3      n4      n5      "
        "n6      n7      n8      n9     n10\n";
    for (std::int64_t i = 0; i < kSolids / kSolidFiles; ++i, ++eid) {
      // Solids take parts 1 to 500 and shells 501 to 1000, all of which parts.k defines. Shell
      // 1,200,001 falls in part 502.
      text += fmt::format("{:>8}{:>8}\n", eid, 1 + eid % (kParts / 2));
      for (int k = 0; k < 8; ++k) text += fmt::format("{:>8}", node_of(eid, k));
      // Eight corners fill 64 columns; the zeros fill the n9 and n10 fields of the heading.
      text += "       0       0\n";
    }
    write(dir / "mesh" / fmt::format("solids_{:02}.k", f), text + "*END\n");
    main += fmt::format("*INCLUDE\nsolids_{:02}.k\n", f);
  }
  for (int f = 0; f < kShellFiles; ++f) {
    std::string text =
        "*KEYWORD\n*ELEMENT_SHELL\n$#   eid     pid      n1      n2      n3      n4      n5      "
        "n6      n7      n8\n";
    for (std::int64_t i = 0; i < kShells / kShellFiles; ++i, ++eid) {
      text +=
          fmt::format("{:>8}{:>8}{:>8}{:>8}{:>8}{:>8}\n", eid, 1 + kParts / 2 + eid % (kParts / 2),
                      node_of(eid, 0), node_of(eid, 1), node_of(eid, 2), node_of(eid, 3));
    }
    write(dir / "mesh" / fmt::format("shells_{:02}.k", f), text + "*END\n");
    main += fmt::format("*INCLUDE\nshells_{:02}.k\n", f);
  }
  std::string parts = "*KEYWORD\n";
  for (std::int64_t p = 1; p <= kParts; ++p) {
    // Title and numbers are lines of their own, and the section and material ids repeat the
    // part's.
    parts += fmt::format(
        "*PART\n$#                                                                         "
        "title\nbody part {}\n$#     pid     secid       mid     eosid      hgid      grav    "
        "adpopt      tmid\n{:>10}{:>10}{:>10}         0         0         0         0         0\n",
        p, p, p, p);
  }
  write(dir / "model" / "parts.k", parts + "*END\n");
  main += "*INCLUDE\nmodel/parts.k\n";
  for (int f = 0; f < kOtherFiles; ++f) {
    // Curves of many points and materials: what a deck holds beside its mesh.
    std::string text = "*KEYWORD\n";
    for (int c = 0; c < 1500; ++c) {
      // The ids are f * 10000 + c: 0 to 1499 in the first file, 10000 to 11499 in the second. They
      // stay distinct while a file has at most 10,000 curves.
      text += fmt::format(
          "*DEFINE_CURVE_TITLE\ncurve {}\n$#    lcid      sidr       sfa       sfo      offa      "
          "offo    dattyp     lcint\n{:>10}         0       1.0       1.0       0.0       0.0      "
          "   0         0\n",
          c, f * 10000 + c);
      // Most of the bulk: 375,000 lines of 41 bytes, about 15 MB a file.
      for (int k = 0; k < 250; ++k) text += fmt::format("{:>20.6f}{:>20.6f}\n", k * 0.1, k * 0.37);
      text += fmt::format(
          "*MAT_ELASTIC\n$#     mid        ro         e        pr\n{:>10}   1.0e-06      20.0      "
          "0.30\n",
          f * 10000 + c);
    }
    write(dir / "model" / fmt::format("materials_{:02}.k", f), text + "*END\n");
    main += fmt::format("*INCLUDE\nmodel/materials_{:02}.k\n", f);
  }
  write(dir / "main.k", main + "*END\n");
}

}  // namespace

int main(int argc, char** argv) try {
  // Another number of arguments leaves the mode empty, which ends in the usage text before argv[2]
  // is touched.
  const std::string mode = argc == 3 ? argv[1] : "";
  if (mode == "write") {
    write_deck(argv[2]);
  } else if (mode == "read") {
    const sm::ModelDeck deck = sm::read_model_deck(argv[2]);
    std::uint64_t bytes = 0;
    for (const sm::DeckFile& f : deck.files) bytes += f.bytes;
    std::cout << fmt::format("{} files, {} bytes, {} nodes, {} elements, {} parts\n",
                             deck.files.size(), bytes, deck.nodes.size(), deck.elements.size(),
                             deck.parts.size());
  } else if (mode == "whole") {
    // The same files, found from the main file's includes by name.
    const fs::path dir = fs::path(argv[2]).parent_path();
    std::uint64_t bytes = sm::read_input(argv[2], sm::kMaxDeckFileBytes, "deck").size();
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
      // The main file is counted already. Both paths begin with the same folder text, so a plain
      // comparison finds it.
      if (entry.is_regular_file() && entry.path().extension() == ".k" &&
          entry.path() != fs::path(argv[2]))
        bytes += sm::read_input(entry.path().string(), sm::kMaxDeckFileBytes, "deck").size();
    }
    std::cout << bytes << " bytes\n";
  } else {
    std::cerr << "usage: bench_read_deck write DIR | read MAIN | whole MAIN\n";
    return 2;
  }
  return 0;
} catch (const std::exception& e) {
  // A failure in any mode ends here with exit code 1, apart from the 2 of a wrong call.
  std::cerr << e.what() << '\n';
  return 1;
}
