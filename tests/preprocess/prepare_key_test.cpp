/*
 * Drives the preparation of a marked keyword file from a model deck and a choice of belt parts,
 * ASIS nodes and frame nodes. A demo deck is written once for the suite; a test reads it, or a
 * deck that includes it plus a few extra cards, and hands it with a choice to prepare_key. The
 * result is checked for its warnings, passed to write_marked_key and key_summary, or not reached
 * because a ValueError is expected. Written files are read back with the project's own readers, so
 * the checks cover what a later reader gets as well as the text.
 */
#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "base/errors.h"
#include "deck/deck_reader.h"
#include "demo_batch/demo_batch.h"
#include "formats/keyword_file.h"
#include "preprocess/belt_checks.h"
#include "preprocess/key_summary.h"
#include "preprocess/prepared_key.h"
#include "preprocess/write_marked_key.h"
#include "runs/local_frame.h"
#include "tests/temp_dir.h"

namespace sm {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing::StartsWith;

// The demo's model deck (60 nodes: a belt of 16) and the choice that marks
// what its model.key marks.
class PrepareKey : public testing::Test {
 protected:
  // Runs once before the first test of the suite, so the tests share one demo deck. They must
  // leave it as it is: what a test writes goes to a TempDir of its own.
  static void SetUpTestSuite() {
    dir_ = new test::TempDir;
    DemoOptions o;
    o.runs = 1;
    o.states = 2;
    o.nodes = 60;
    write_demo_batch(dir_->file("demo"), o);
  }
  static void TearDownTestSuite() { delete dir_; }

  // Returned by value, so a test can change its copy without touching another's. Unchanged, it
  // gives no warnings, which makes it the baseline that the refusal and warning cases depart from
  // by one change.
  static KeyChoice demo_choice() {
    KeyChoice c;
    c.belt_parts = {DemoNodes::belt_shell_part, DemoNodes::belt_seatbelt_part};
    c.left_asis = DemoNodes::left_asis;
    c.right_asis = DemoNodes::right_asis;
    c.frame =
        FrameNodes{DemoNodes::pelvis_origin, DemoNodes::pelvis_y_end, DemoNodes::pelvis_z_end};
    return c;
  }

  // The demo's deck with `extra` included after all of it.
  static ModelDeck deck_with(const test::TempDir& t, const std::string& extra) {
    const std::string model = dir_->file("demo/model");
    test::write_file(t.file("extra.k"), "*KEYWORD\n" + extra);
    test::write_file(t.file("main.k"),
                     "*INCLUDE\n" + model + "/main.k\n*INCLUDE\n" + t.file("extra.k") + "\n");
    return read_model_deck(t.file("main.k"));
  }

  // A pointer, because the directory is made in SetUpTestSuite and freed in TearDownTestSuite, and
  // static because those two are.
  static test::TempDir* dir_;
};
test::TempDir* PrepareKey::dir_ = nullptr;

// The file prepare-key writes marks exactly what the demo's model.key does,
// and places the frame's nodes on the pelvis nodes.
TEST_F(PrepareKey, TheDemoDeckGivesTheDemoKeyFile) {
  const ModelDeck deck = read_model_deck(dir_->file("demo/model/main.k"));
  const PreparedKey key = prepare_key(deck, demo_choice());
  EXPECT_THAT(key.warnings, testing::IsEmpty());
  test::TempDir t;
  const std::string out = t.file("history.key");
  EXPECT_EQ(write_marked_key(deck, key, out), out);

  // Both files go through the same extraction, so the marks are compared as node IDs and a
  // difference in layout or comments does not matter.
  const KeyFileNodes demo = extract_nodes_ids_from_key_file(dir_->file("demo/model.key"));
  const KeyFileNodes written = extract_nodes_ids_from_key_file(out);
  EXPECT_EQ(written.left_asis, demo.left_asis);
  EXPECT_EQ(written.right_asis, demo.right_asis);
  EXPECT_EQ(written.belt, demo.belt);

  const ModelDeck marked = read_model_deck(out);
  // The two arrays run in step: origin, y end, z end. An entry moved in one must be moved in the
  // other.
  const std::int64_t frame[] = {kOriginId, kYEndId, kZEndId};
  const std::int64_t pelvis[] = {DemoNodes::pelvis_origin, DemoNodes::pelvis_y_end,
                                 DemoNodes::pelvis_z_end};
  for (int i = 0; i < 3; ++i) {
    const DeckNode* n = marked.node(frame[i]);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(position_text(*n), position_text(*deck.node(pelvis[i])));
  }
  // The ties: a set of each frame node with its pelvis node.
  ASSERT_EQ(marked.node_sets.size(), 4u);
  // The other three sets are the ties. This one is there without a frame too, as the long deck at
  // the end shows.
  EXPECT_EQ(marked.node_sets[0].id, 99999850);
  const std::string text = test::read_file(out);
  // Two fields of ten columns, right-aligned: the frame's origin node and the pelvis node it is
  // tied to.
  EXPECT_THAT(text, HasSubstr("  99999900      1003\n"));
  EXPECT_THAT(text,
              HasSubstr("*CONSTRAINED_NODE_SET\n$#    nsid       dof\n  99999902         7\n"));

  // The belt's total counts a shared node once: the parts have 6 and 12 nodes, 18 together, but
  // two belong to both, which leaves 16.
  const std::vector<std::string> summary = key_summary(deck, key);
  const std::vector<std::string> expected = {
      fmt::format("model deck: {}: 4 files, 60 nodes, 25 elements, 5 parts",
                  dir_->file("demo/model/main.k")),
      "lap belt: 16 nodes of 2 parts",
      "  part 900 \"Lap belt (shell)\": 4 shell elements, 6 nodes",
      "  part 901 \"Lap belt (1D)\": 10 seat-belt elements, 12 nodes",
      "left ASIS: node 1001 at (120, 120, 480)",
      "right ASIS: node 1002 at (120, -120, 480)",
      "ASIS distance: 240",
      summary[7],
      "frame: node 99999900 at node 1003 (0, 0, 400), 99999901 at node 1004 (0, 100, 400), "
      "99999902 at node 1005 (0, 0, 500)"};
  // Element 7 was copied from the summary itself, so this comparison says nothing about it; its
  // opening words are checked next, and its mean y is left open.
  EXPECT_EQ(summary, expected);
  EXPECT_THAT(summary[7], StartsWith("sides: the left ASIS lies on the model's left: the model's "
                                     "parts titled left (1 part) lie at a mean y of "));
  // The file says what it was made of.
  for (const std::string& line : summary) EXPECT_THAT(text, HasSubstr("$ " + line + "\n"));
}

// One way to make the demo's deck or choice unacceptable, with the exact message expected.
struct Refusal {
  const char* name;
  std::string extra;  // included after the demo deck
  std::function<void(KeyChoice&)> change;
  // A format string: {} stands for the case's temporary directory, known only when the case runs.
  // A literal brace in a message would have to be doubled.
  std::string message;
};

TEST_F(PrepareKey, RefusalsNameWhatIsWrong) {
  // For the cases whose fault lies in the deck alone.
  const auto none = [](KeyChoice&) {};
  // The added nodes are placed by the demo's frame: origin 1003 at (0, 0, 400), z end 1005 at (0,
  // 0, 500). Node 1006 has the origin's coordinates, so y has length 0. Node 1007 at (0, 0, 600)
  // gives y the direction (0, 0, 200), parallel to z's (0, 0, 100).
  const Refusal cases[] = {
      {"part not in the deck", "", [](KeyChoice& c) { c.belt_parts = {999}; },
       "the lap-belt part 999 is not in the model deck"},
      {"part only elements name", "*ELEMENT_SEATBELT\n    9001     950    2001    2002\n",
       [](KeyChoice& c) { c.belt_parts = {950}; },
       "the lap-belt part 950 is not in the model deck: no *PART defines it, though 1 element "
       "names it"},
      {"part without elements", "*PART\nempty\n       951\n",
       [](KeyChoice& c) {
         // Part 900 has elements, so the belt as a whole is not empty; the refusal is for the
         // single part without any.
         c.belt_parts = {900, 951};
       },
       "the lap-belt part 951 (\"empty\") has no shell, seat-belt, beam, solid or discrete "
       "elements"},
      {"ASIS not in the deck", "", [](KeyChoice& c) { c.left_asis = 4242; },
       "the left ASIS node 4242 is not in the model deck"},
      {"one node for both ASIS", "", [](KeyChoice& c) { c.right_asis = 1001; },
       "the left and the right ASIS are one node, 1001"},
      {"frame node not in the deck", "", [](KeyChoice& c) { c.frame->z_end = 4243; },
       "the frame's z end node 4243 is not in the model deck"},
      {"frame node twice", "", [](KeyChoice& c) { c.frame->y_end = 1003; },
       "the frame's origin, y end and z end must be three nodes, not 1003, 1003 and 1005"},
      {"frame end on its origin", "*NODE\n1006,0,0,400\n",
       [](KeyChoice& c) { c.frame->y_end = 1006; },
       "the frame's y end node 1006 lies on its origin node 1003: the y direction has no length"},
      {"frame directions parallel", "*NODE\n1007,0,0,600\n",
       [](KeyChoice& c) { c.frame->y_end = 1007; },
       "the frame's y direction (from node 1003 to 1007) and z direction (to node 1005) are "
       "parallel"},
      {"a node ID of the file", "*NODE\n99999901,0,0,0\n", none,
       "the model deck already has node 99999901 (at {}/extra.k line 3): the marked keyword file "
       "defines the IDs 99999850 to 99999902"},
      {"a set ID of the file", "*SET_NODE_LIST\n  99999850\n      2001\n", none,
       "the model deck already has node set 99999850 (at {}/extra.k line 3): the marked keyword "
       "file defines the IDs 99999850 to 99999902"},
      {"a belt node not in the deck", "*ELEMENT_SEATBELT\n    9001     901    2001    7777\n", none,
       "node 7777 of element 9001 of the lap-belt part 901 is not in the model deck"},
      {"a belt node of ten digits",
       "*NODE\n1000000000,100,0,480\n*ELEMENT_SEATBELT\n9002,901,2001,1000000000\n", none,
       "the lap-belt node 1000000000 has more than nine digits: the marked keyword file's fields "
       "hold nine and a blank"},
  };
  for (const Refusal& r : cases) {
    // A fresh directory for each case, since deck_with uses the same two file names each time.
    test::TempDir t;
    const ModelDeck deck = deck_with(t, r.extra);
    KeyChoice choice = demo_choice();
    r.change(choice);
    try {
      prepare_key(deck, choice);
      ADD_FAILURE() << r.name << ": not refused";
    } catch (const ValueError& e) {
      // fmt::runtime is needed because the format is not a compile-time constant. Messages without
      // {} pass unchanged, as fmt ignores an argument that is not used.
      EXPECT_EQ(e.what(), fmt::format(fmt::runtime(r.message), t.path().string())) << r.name;
    }
  }
}

TEST_F(PrepareKey, WarningsOfWhatLooksWrong) {
  test::TempDir t;
  // A belt node far above the lap, on an element of the belt's part.
  const ModelDeck far =
      deck_with(t, "*NODE\n7001,100,0,1200\n*ELEMENT_SEATBELT\n9003,901,2001,7001\n");
  // A warning does not stop the preparation: the key is returned with the warning in it.
  EXPECT_EQ(prepare_key(far, demo_choice()).warnings,
            std::vector<std::string>{
                "the lap-belt node 7001 lies 715 from the bounding box of the other belt nodes, "
                "more than 100: is it a node of the lap belt?"});
  KeyChoice lenient = demo_choice();
  // The node's distance of 715 is over the default limit of 100 but under 800, so the same deck
  // now passes without a warning.
  lenient.outlier_distance = 800;
  EXPECT_THAT(prepare_key(far, lenient).warnings, testing::IsEmpty());

  const ModelDeck deck = read_model_deck(dir_->file("demo/model/main.k"));
  KeyChoice shell_only = demo_choice();
  shell_only.belt_parts = {DemoNodes::belt_shell_part};
  EXPECT_EQ(prepare_key(deck, shell_only).warnings,
            std::vector<std::string>{"the lap belt has 6 nodes: the indicators choose among the 14 "
                                     "laterally nearest to an ASIS node, and need at least 15"});

  KeyChoice swapped = demo_choice();
  // The nodes stay valid and distinct, so this is no refusal; the sides are judged by comparing y
  // with the parts whose titles name a side.
  std::swap(swapped.left_asis, swapped.right_asis);
  const PreparedKey key = prepare_key(deck, swapped);
  ASSERT_EQ(key.warnings.size(), 1u);
  EXPECT_THAT(key.warnings[0],
              StartsWith("the left ASIS node 1002 has the smaller y (-120, the right ASIS node "
                         "1001 120), but the model's parts titled left (1 part) lie at a mean y "
                         "of "));
  EXPECT_THAT(key.warnings[0], testing::EndsWith(": are the sides swapped?"));
  EXPECT_THAT(key.sides, StartsWith("the left ASIS lies on the model's right: "));
}

// A side is named by a whole word, in either case, set off by a blank, a hyphen or an underscore:
// "L" counts in "Pelvis_L" but not in "L5" or "Lateral". A title that names both sides, or none,
// gives no side.
TEST(TitleSide, WordsThatNameASide) {
  const std::pair<const char*, std::optional<Side>> cases[] = {
      {"Pelvis_L", Side::Left},
      {"ILIUM-LEFT", Side::Left},
      {"Femur R", Side::Right},
      {"rt_knee", Side::Right},
      {"Oberschenkel links", Side::Left},
      {"Lap belt (shell)", {}},
      {"Left and right", {}},
      {"Lateral", {}},
      {"L5 vertebra", {}},
      {"", {}},
  };
  for (const auto& [title, side] : cases) EXPECT_EQ(title_side(title), side) << title;
}

// No file of the deck is replaced, and a deck of long cards gets keywords
// marked for the standard layout its cards are written in.
TEST_F(PrepareKey, TheFileIsWrittenForTheDeck) {
  const ModelDeck deck = read_model_deck(dir_->file("demo/model/main.k"));
  const PreparedKey key = prepare_key(deck, demo_choice());
  const std::string belt_file = dir_->file("demo/model/belt/lap_belt.k");
  // Read before the attempt, so that the comparison after it shows the refusal came before
  // anything was written to the file.
  const std::string before = test::read_file(belt_file);
  try {
    write_marked_key(deck, key, belt_file);
    ADD_FAILURE() << "an include of the deck was replaced";
  } catch (const ValueError& e) {
    EXPECT_THAT(e.what(), HasSubstr("which is a file the model deck includes"));
  }
  EXPECT_EQ(test::read_file(belt_file), before);

  test::TempDir t;
  std::string nodes = "*NODE\n101,100,120,480\n102,100,-120,480\n";
  std::string belt = "*PART\nbelt\n5,1,1\n*ELEMENT_SEATBELT\n";
  // Sixteen belt nodes in a row, y from -260 to 340 in steps of 40, joined by fifteen elements,
  // 102 to 116. Sixteen is enough for the indicators' minimum of 15.
  for (int i = 1; i <= 16; ++i) {
    nodes += fmt::format("{},90,{},470\n", i, -300 + 40 * i);
    if (i > 1) belt += fmt::format("{},5,{},{}\n", 100 + i, i - 1, i);
  }
  test::write_file(t.file("long.k"), "*KEYWORD LONG=Y\n" + nodes + belt);
  const ModelDeck long_deck = read_model_deck(t.file("long.k"));
  // Without long cards the checks on the marked keywords below would have no meaning, so the test
  // stops here.
  ASSERT_TRUE(long_deck.long_cards);
  KeyChoice c;
  c.belt_parts = {5};
  c.left_asis = 101;
  c.right_asis = 102;
  write_marked_key(long_deck, prepare_key(long_deck, c), t.file("history.key"));
  const std::string text = test::read_file(t.file("history.key"));
  // The trailing " -" is the mark for the standard layout.
  EXPECT_THAT(text, HasSubstr("*DATABASE_HISTORY_NODE_ID -\n"));
  EXPECT_THAT(text, HasSubstr("*SET_NODE_LIST_TITLE -\n"));
  // Included in the long deck, its sets read as the solver reads them.
  test::write_file(t.file("main.k"), "*KEYWORD LONG=Y\n*INCLUDE\nlong.k\n*INCLUDE\nhistory.key\n");
  const ModelDeck both = read_model_deck(t.file("main.k"));
  // No frame was chosen here, so there are no ties: one set, where the demo's file has four.
  ASSERT_EQ(both.node_sets.size(), 1u);
  EXPECT_EQ(both.node_sets[0].id, 99999850);
}

}  // namespace
}  // namespace sm
