/*
 * Writes small keyword decks into a temporary folder, reads them with read_model_deck and compares
 * the result, rendered as text, with the lines a case expects. A case goes through outcome(),
 * which writes its files, reads the first one, and turns either the deck or the error into text
 * whose paths are relative to the folder. Four tables (formats, includes, elements, refusals) feed
 * the same parameterised test, so a new case needs just a table entry. The plain tests at the end
 * cover what does not fit that form: number fields, a missing main file, a real deck, progress and
 * cancelling, and a file left out.
 */
#include "deck/deck_reader.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "base/errors.h"
#include "deck/card_fields.h"
#include "tests/temp_dir.h"

namespace sm {
namespace {

namespace fs = std::filesystem;

using Files = std::vector<std::pair<std::string, std::string>>;  // the main file first

// Names may contain folders, as "sub/a.k" does: the parent is created first, since the file could
// not be written without it. Names are taken relative to the case's folder.
void write_files(const test::TempDir& dir, const Files& files) {
  for (const auto& [name, text] : files) {
    fs::create_directories((dir.path() / name).parent_path());
    test::write_file(dir.file(name), text);
  }
}

// The deck as lines a case can state: its nodes, parts, elements, node sets
// and warnings, in the deck's order (nodes and parts by ID).
std::string describe(const ModelDeck& deck) {
  std::string out;
  // A whole number prints without decimals: 1.25E+02 in a deck becomes "125" here, and 0.0 becomes
  // "0".
  for (const DeckNode& n : deck.nodes)
    out += fmt::format("node {} {} {} {}\n", n.id, n.x, n.y, n.z);
  for (const DeckPart& p : deck.parts) {
    out += fmt::format("part {} \"{}\"", p.id, p.title);
    for (std::size_t k = 0; k < kElementKinds; ++k) {
      // Kinds with a count of zero are left out, so a part without elements shows just its ID and
      // title.
      if (p.elements[k] > 0)
        out += fmt::format(" {}={}", element_kind_name(static_cast<ElementKind>(k)), p.elements[k]);
    }
    out += "\n";
  }
  const DeckElements& e = deck.elements;
  for (std::size_t i = 0; i < e.size(); ++i) {
    out += fmt::format("element {} part {} {}", e.id[i], e.part[i], element_kind_name(e.kind[i]));
    // The nodes of all elements lie in one array, and `first` holds where each element's share
    // begins. Element i owns first[i] up to, but not including, first[i + 1], so `first` needs one
    // entry more than there are elements. With elements of nodes 1 2 and then 2, `nodes` is 1 2 2
    // and `first` is 0 2 3.
    for (std::uint64_t k = e.first[i]; k < e.first[i + 1]; ++k)
      out += fmt::format(" {}", e.nodes[k]);
    out += "\n";
  }
  // The ID alone is printed: these cases do not check which nodes a set holds.
  for (const auto& s : deck.node_sets) out += fmt::format("set {}\n", s.id);
  // Parts that elements refer to but no *PART defines, with the number of such elements:
  // "undefined part 2 4" stands for four elements of part 2.
  for (const auto& [part, count] : deck.undefined_parts)
    out += fmt::format("undefined part {} {}\n", part, count);
  for (const std::string& w : deck.warnings) out += "warning: " + w + "\n";
  return out;
}

// Every path in a text is written relative to the case's folder.
std::string relative(std::string text, const test::TempDir& dir) {
  // The order of the two loops matters. The root with its slash goes first, so "<root>/main.k"
  // becomes "main.k"; what is then left is the bare folder, as in "(looked in <root>)", which
  // becomes ".". The other way round, the file would read "./main.k".
  const std::string root = dir.path().string();
  for (std::size_t at; (at = text.find(root + "/")) != std::string::npos;)
    text.erase(at, root.size() + 1);
  for (std::size_t at; (at = text.find(root)) != std::string::npos;)
    text.replace(at, root.size(), ".");
  return text;
}

// The first entry of `files` is the deck that is read; the others are reached through its
// includes, so `files` must not be empty. The name becomes part of a test name, where GoogleTest
// accepts letters, digits and underscores and wants no duplicates within one instantiation.
struct DeckCase {
  const char* name;
  Files files;
  std::string expected;  // describe()'s lines, or "error: " and the message
};

// Gives one text for success and failure alike, so a deck that is read where a refusal was
// expected shows up as a plain difference. Just the project's Error is turned into text; another
// exception leaves the function and fails the test.
std::string outcome(const DeckCase& c) {
  test::TempDir dir;
  write_files(dir, c.files);
  try {
    return relative(describe(read_model_deck(dir.file(c.files.front().first))), dir);
  } catch (const Error& e) {
    return relative(std::string("error: ") + e.what(), dir);
  }
}

class DeckCases : public testing::TestWithParam<DeckCase> {};

TEST_P(DeckCases, ReadAsTheSolverReadsThem) { EXPECT_EQ(outcome(GetParam()), GetParam().expected); }

// In the first case ID 12 and "-1.000000000e+01" touch: they part only by column, 8 characters and
// then 16. The second needs ten-character integers for its nine-digit IDs, from I10=Y or from "%"
// on one keyword, and counts an element whose part comes later. In the third, "-" and "+" change
// the width for their own keyword alone: *PART after "*NODE -" is long again. In the last, 1.5D+01
// is 15, 2.5-1 is 2.5e-1 = 0.25, the empty z is 0, and a title keeps its comma.
const DeckCase kFormats[] = {
    {"StandardFieldsCommentsAndLineEnds",
     {{"main.k",
       "*KEYWORD\r\n"
       "$ a comment\r\n"
       "*node\r\n"
       "$#   nid               x               y               z      tc      rc\r\n"
       "       1             0.0           -12.5        1.25E+02       0       0\r\n"
       "      12-1.000000000e+01 2.500000000e+00             3.5\r\n"
       "\r\n"
       "*PART\r\n"
       "$#                                                                         title\r\n"
       "Lap belt (shell)\r\n"
       "$#     pid     secid       mid\r\n"
       "       900         1         1\r\n"
       "*ELEMENT_SHELL\r\n"
       "      50     900       1      12      12      12\r\n"
       "$ a comment between elements\r\n"
       "      51     900      12       1       1\r\n"
       "*END\r\n"}},
     "node 1 0 -12.5 125\n"
     "node 12 -10 2.5 3.5\n"
     "part 900 \"Lap belt (shell)\" shell=2\n"
     "element 50 part 900 shell 1 12 12 12\n"
     "element 51 part 900 shell 12 1 1\n"},
    {"TenCharacterIntegersFromKeywordAndPercent",
     {{"main.k",
       "*KEYWORD I10=Y\n"
       "*NODE\n"
       " 100000001             1.0             2.0             3.0\n"
       "*ELEMENT_SEATBELT\n"
       " 200000001       901 100000001 100000002         0             0.0\n"
       "*KEYWORD I10=N\n"
       "*NODE %\n"
       " 100000002             4.0             5.0             6.0\n"
       "*PART\n"
       "belt\n"
       "       901\n"}},
     "node 100000001 1 2 3\n"
     "node 100000002 4 5 6\n"
     "part 901 \"belt\" seat-belt=1\n"
     "element 200000001 part 901 seat-belt 100000001 100000002\n"},
    {"LongFieldsFromKeywordPlusAndMinus",
     {{"main.k",
       "*KEYWORD LONG=Y\n"
       "*NODE\n"
       "                   7 1.2345678901234e+01                -2.0                 3.0\n"
       "*NODE -\n"
       "       8             1.0             1.0             1.0\n"
       "*PART\n"
       "a part of twenty-character fields\n"
       "                   5                   1\n"
       "*ELEMENT_BEAM\n"
       "                  70                   5                   7                   8"
       "                   1\n"
       "*KEYWORD LONG=S\n"
       "*ELEMENT_BEAM +\n"
       "                  71                   5                   8                   7\n"}},
     "node 7 12.345678901234 -2 3\n"
     "node 8 1 1 1\n"
     "part 5 \"a part of twenty-character fields\" beam=2\n"
     "element 70 part 5 beam 7 8\n"
     "element 71 part 5 beam 8 7\n"},
    {"FreeFormatAndFortranNumbers",
     {{"main.k",
       "*NODE\n"
       "1,0.5,1.5D+01,2.5-1\n"
       "2, -1.0 ,+3.,\n"
       "*ELEMENT_DISCRETE\n"
       "9,3,1,2,0,1.0\n"
       "10,3,2\n"
       "*PART\n"
       "spring, with a comma in its title\n"
       "3,1,1\n"}},
     "node 1 0.5 15 0.25\n"
     "node 2 -1 3 0\n"
     "part 3 \"spring, with a comma in its title\" discrete=2\n"
     "element 9 part 3 discrete 1 2\n"
     "element 10 part 3 discrete 2\n"},
};
INSTANTIATE_TEST_SUITE_P(Formats, DeckCases, testing::ValuesIn(kFormats),
                         [](const auto& info) { return std::string(info.param.name); });

// In the first case b.k is found beside sub/a.k, its includer, and c.k only in the search path
// lib. The backslash counts as a slash, and " +" joins the next line to the name without a gap.
// Nodes print by ID, so the expected lines show which files were read, not their order. In the
// second, long.k has no *KEYWORD of its own and takes LONG=Y from main.k; its *END ends that file
// alone, so node 2 is still read. The cycle is recognised although a.k is named as ../a.k the
// second time.
const DeckCase kIncludes[] = {
    {"RelativeToTheIncluderThenTheMainFileThenTheSearchPaths",
     {{"main.k",
       "*INCLUDE_PATH_RELATIVE\n"
       "lib\n"
       "*INCLUDE\n"
       "sub/a.k\n"
       "*INCLUDE\n"
       "c.k\n"
       "*INCLUDE\n"
       "sub\\windows.k\n"
       "*INCLUDE\n"
       "a_name_longer_than_one_line_is_continued_on_the_next_ +\n"
       "line.k\n"
       "*NODE\n"
       "       4             0.0             0.0             4.0\n"},
      {"sub/a.k",
       "*INCLUDE\nb.k\n*NODE\n       1             0.0             0.0             1.0\n"},
      {"sub/b.k", "*NODE\n       2             0.0             0.0             2.0\n"},
      {"lib/c.k", "*NODE\n       3             0.0             0.0             3.0\n"},
      {"sub/windows.k", "*NODE\n       5             0.0             0.0             5.0\n"},
      {"a_name_longer_than_one_line_is_continued_on_the_next_line.k",
       "*NODE\n       6             0.0             0.0             6.0\n"}},
     "node 1 0 0 1\nnode 2 0 0 2\nnode 3 0 0 3\nnode 4 0 0 4\nnode 5 0 0 5\nnode 6 0 0 6\n"},
    {"AnIncludeStartsInItsIncludersFormatAndEndsAtItsEnd",
     {{"main.k",
       "*KEYWORD LONG=Y\n"
       "*INCLUDE\n"
       "long.k\n"
       "*NODE\n"
       "                   2                 0.0                 0.0                 2.0\n"},
      {"long.k",
       "*NODE\n"
       "                   1                 0.0                 0.0                 1.0\n"
       "*END\n"
       "this line is after the end and not read\n"}},
     "node 1 0 0 1\nnode 2 0 0 2\n"},
    {"AMissingFile",
     {{"main.k", "*NODE\n*INCLUDE\nnodes.k\n"}},
     "error: main.k line 3: the included file 'nodes.k' is not there (looked in .)"},
    {"ADeviceOrFolder",
     {{"main.k", "*INCLUDE\n/dev/zero\n*INCLUDE\nsub\n"}, {"sub/a.k", ""}},
     "error: main.k line 2: the included file '/dev/zero' is no keyword file: /dev/zero is not a "
     "regular file"},
    {"ACycle",
     {{"main.k", "*INCLUDE\na.k\n"},
      {"a.k", "*INCLUDE\nsub/b.k\n"},
      {"sub/b.k", "*INCLUDE\n../a.k\n"}},
     "error: sub/b.k line 2: the deck includes a.k inside itself: main.k → a.k → sub/b.k → a.k"},
    {"AnIncludeThatMovesItsFile",
     {{"main.k", "*INCLUDE_TRANSFORM\nbody.k\n"}},
     "error: main.k line 1: *INCLUDE_TRANSFORM is not read (only *INCLUDE, *INCLUDE_PATH and "
     "*INCLUDE_PATH_RELATIVE are): the model would be read without the file it brings in"},
};
INSTANTIATE_TEST_SUITE_P(Includes, DeckCases, testing::ValuesIn(kIncludes),
                         [](const auto& info) { return std::string(info.param.name); });

// A solid whose first card stops after the part takes its nodes from the next card; otherwise they
// stand on the same one. Option cards must be counted exactly, or a value such as 1.0 would be
// taken for the next element's ID: *ELEMENT_SOLID_ORTHO adds two per element, and a thickness
// shell one for four nodes but two for eight. A blank line there is a card too. In *PART_INERTIA
// the 1 that ends pelvis's first inertia card announces one more card than femur has with 0. A
// blank title is kept as "".
const DeckCase kElements[] = {
    {"SolidsInBothLayoutsAndWithOptionCards",
     {{"main.k",
       "*ELEMENT_SOLID\n"
       "       1       2\n"
       "       1       2       3       4       4       4       4       4       0       0\n"
       "       2       2       5       6       7       8       9      10      11      12\n"
       "*ELEMENT_SOLID_ORTHO\n"
       "       3       2\n"
       "       1       2       3       4\n"
       "             1.0             0.0             0.0\n"
       "             0.0             1.0             0.0\n"
       "       4       2       5       6       7       8\n"
       "             1.0             0.0             0.0\n"
       "             0.0             1.0             0.0\n"}},
     "element 1 part 2 solid 1 2 3 4 4 4 4 4\n"
     "element 2 part 2 solid 5 6 7 8 9 10 11 12\n"
     "element 3 part 2 solid 1 2 3 4\n"
     "element 4 part 2 solid 5 6 7 8\n"
     "undefined part 2 4\n"},
    {"ShellOptionCardsBlankOrNot",
     {{"main.k",
       "*ELEMENT_SHELL_THICKNESS\n"
       "       1       3       1       2       3       4\n"
       "\n"
       "       2       3       4       3       2       1\n"
       "             1.0             1.0             1.0             1.0\n"
       "*ELEMENT_SHELL_THICKNESS\n"
       "       3       3       1       2       3       4       5       6       7       8\n"
       "             1.0             1.0             1.0             1.0\n"
       "             1.0             1.0             1.0             1.0\n"
       "*ELEMENT_SHELL_BETA_OFFSET\n"
       "       4       3       1       2       3       3\n"
       "            30.0\n"
       "             0.5\n"}},
     "element 1 part 3 shell 1 2 3 4\n"
     "element 2 part 3 shell 4 3 2 1\n"
     "element 3 part 3 shell 1 2 3 4 5 6 7 8\n"
     "element 4 part 3 shell 1 2 3 3\n"
     "undefined part 3 4\n"},
    {"OtherKeywordsOfTheSameNamesAreSkippedAndUnknownOptionsNamed",
     {{"main.k",
       "*ELEMENT_SEATBELT_RETRACTOR\n"
       "       1       1       1       1\n"
       "*ELEMENT_BEAM_PULLEY\n"
       "       1       1       1       1\n"
       "*ELEMENT_SHELL_COMPOSITE\n"
       "       1       1       1       2       3       4\n"
       "*ELEMENT_MASS\n"
       "       1       1     1.0\n"
       "*PART_COMPOSITE\n"
       "a composite part\n"
       "*PART_MOVE\n"
       "       1     1.0\n"}},
     "warning: *ELEMENT_SHELL_COMPOSITE at main.k line 5 was not read: its elements are not "
     "counted\n"
     "warning: *PART_COMPOSITE at main.k line 9 was not read: its parts are not listed\n"},
    {"PartsWithOptionCardsAndSetIds",
     {{"main.k",
       "*PART_INERTIA\n"
       "pelvis\n"
       "        11         1         1\n"
       "       0.0       0.0       0.0       1.0         1\n"
       "       1.0       0.0       0.0       1.0       0.0       1.0\n"
       "       0.0       0.0       0.0       0.0       0.0       0.0\n"
       "       1.0       0.0       0.0       0.0       1.0       0.0\n"
       "femur\n"
       "        12         1         1\n"
       "       0.0       0.0       0.0       1.0         0\n"
       "       1.0       0.0       0.0       1.0       0.0       1.0\n"
       "       0.0       0.0       0.0       0.0       0.0       0.0\n"
       "\n"
       "*PART_CONTACT\n"
       "\n"
       "        13         1         1\n"
       "       0.3\n"
       "*SET_NODE_LIST_TITLE\n"
       "LapBelt_All_Nodes\n"
       "  99999850       0.0\n"
       "      2001      2002\n"
       "*SET_NODE_LIST\n"
       "        77\n"}},
     "part 11 \"pelvis\"\n"
     "part 12 \"femur\"\n"
     "part 13 \"\"\n"
     "set 99999850\n"
     "set 77\n"},
};
INSTANTIATE_TEST_SUITE_P(Elements, DeckCases, testing::ValuesIn(kElements),
                         [](const auto& info) { return std::string(info.param.name); });

const DeckCase kRefusals[] = {
    {"ANumberThatIsNone",
     {{"main.k", "*NODE\n       5           1.2.3             0.0             0.0\n"}},
     "error: main.k line 2: the x coordinate '1.2.3' of node 5 is not a number"},
    {"AnIdThatIsNone",
     {{"main.k", "*NODE\n      5a             0.0             0.0             0.0\n"}},
     "error: main.k line 2: the node ID '5a' is not a whole number above 0"},
    {"APartCutShort",
     {{"main.k", "*PART\nlap belt\n*NODE\n"}},
     "error: main.k line 3: *PART ends before the card with its ID of the part titled 'lap belt' "
     "(from line 1)"},
    {"ASolidWithoutItsNodeCard",
     {{"main.k", "*ELEMENT_SOLID\n       1       2\n"}},
     "error: main.k line 3: *ELEMENT_SOLID ends before the card with its nodes of element 1"},
    {"AShellWithoutItsOptionCard",
     {{"main.k",
       "*ELEMENT_SHELL_THICKNESS\n       1       3       1       2       3       4\n*END\n"}},
     "error: main.k line 3: *ELEMENT_SHELL_THICKNESS ends before the cards of its options of "
     "element 1"},
    {"AShellCutShort",
     {{"main.k", "*ELEMENT_SHELL\n       1       3       1       2\n"}},
     "error: main.k line 2: element 1 of *ELEMENT_SHELL has no node 3: its card is cut short"},
    {"AnElementWithoutItsPart",
     {{"main.k", "*ELEMENT_BEAM\n       1               1       2\n"}},
     "error: main.k line 2: the part ID '' of element 1 is not a whole number above 0"},
    {"ANodeTwice",
     {{"main.k", "*NODE\n       5\n*INCLUDE\nmore.k\n"}, {"more.k", "*NODE\n\n       5\n"}},
     "error: node 5 is defined twice: at main.k line 2 and at more.k line 3"},
};
INSTANTIATE_TEST_SUITE_P(Refusals, DeckCases, testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

// Checks the field parsers directly. An empty optional marks text that is not a number, which is
// kept apart from a blank field: that one is a valid 0.
TEST(DeckReader, NumbersAsTheSolverWritesThem) {
  // An exponent may follow its sign without a letter: "1.5-3" is 1.5e-3 = 0.0015 and "2.+2" is
  // 200. A second exponent, as in "1.5-3-1", is refused, and so are 1e400, which is beyond a
  // double, and inf and nan, which C++ parsers would otherwise accept.
  const std::pair<const char*, std::optional<double>> reals[] = {
      {"", 0.0},           {"   ", 0.0},       {" 1.5 ", 1.5},    {"-2.5e3", -2500.0}, {"+4", 4.0},
      {"1.5D+03", 1500.0}, {"1.5d-3", 0.0015}, {"1.5-3", 0.0015}, {"2.+2", 200.0},     {".5", 0.5},
      {"1e400", {}},       {"inf", {}},        {"nan", {}},       {"1 2", {}},         {"1.0e", {}},
      {"++1", {}},         {"1.5-3-1", {}},    {"0x10", {}},
  };
  for (const auto& [text, value] : reals) EXPECT_EQ(field_real(text), value) << text;
  // Both ends of the 64-bit range are read and one past the upper end is refused rather than
  // wrapped round. The smallest value comes from numeric_limits because C++ has no negative
  // literals: the digits after the minus sign would not fit by themselves.
  const std::pair<const char*, std::optional<std::int64_t>> integers[] = {
      {"", 0},
      {"  42 ", 42},
      {"-7", -7},
      {"+3", 3},
      {"9223372036854775807", 9223372036854775807},
      {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
      {"9223372036854775808", {}},
      {"99999999999999999999", {}},
      {"1.0", {}},
      {"-", {}},
      {"1 2", {}},
  };
  for (const auto& [text, value] : integers) EXPECT_EQ(field_integer(text), value) << text;
}

TEST(DeckReader, AMissingMainFileIsNotFound) {
  // The exact type is asked for here, as the tables compare nothing but the message.
  EXPECT_THROW(read_model_deck("/nonexistent/main.k"), FileNotFoundError);
}

// The real solver's input deck, as LS-PrePost wrote it: its three parts are
// found and everything else (controls, curves, contacts, thermal keywords)
// is skipped. It includes files the repository did not publish.
TEST(DeckReader, ARealDeck) {
  const std::string real = std::string(SUBMARINING_TEST_DATA) + "/real-binout/plate-r14/main.k";
  try {
    // Has to throw at the first include that is not there; returning normally is the failure.
    read_model_deck(real);
    ADD_FAILURE() << "its includes are missing";
  } catch (const FileNotFoundError& e) {
    EXPECT_EQ(std::string(e.what()),
              real + " line 278: the included file 'boundary.k' is not there (looked in " +
                  fs::path(real).parent_path().string() + ")");
  }
  // The second half supplies the includes. The deck is copied because they are looked for in its
  // own folder, and the test data is not to be written to.
  test::TempDir dir;
  fs::copy_file(real, dir.path() / "main.k");
  test::write_file(dir.file("boundary.k"), "*KEYWORD\n*END\n");
  test::write_file(dir.file("MAT_CWM355.k"), "*KEYWORD\n*END\n");
  // One element in each layout of *ELEMENT_SOLID: element 1 with its nodes on a second card,
  // element 2 with them on the first. They use parts 1 and 2, so part 3 is expected without a
  // count.
  test::write_file(dir.file("geometry.k"),
                   "*KEYWORD\n*NODE\n       1             0.0             0.0             0.0\n"
                   "*ELEMENT_SOLID\n       1       1\n       1       1       1       1\n"
                   "       2       2       1       1       1       1\n*END\n");
  const ModelDeck deck = read_model_deck(dir.file("main.k"));
  // No warning lines are expected either: the skipped keywords of the real deck must stay silent.
  EXPECT_EQ(relative(describe(deck), dir),
            "node 1 0 0 0\n"
            "part 1 \"middle\" solid=1\n"
            "part 2 \"left\" solid=1\n"
            "part 3 \"right\"\n"
            "element 1 part 1 solid 1 1 1 1\n"
            "element 2 part 2 solid 1 1 1 1\n");
  // The main file and its three includes. The size is asserted, not just expected, because
  // files[3] is read next.
  ASSERT_EQ(deck.files.size(), 4u);
  // included_at is a position that the deck itself turns into a path and line; for the last file
  // that is the line in main.k.
  EXPECT_EQ(deck.where(deck.files[3].included_at), dir.file("main.k") + " line 301");
}

// Reading reports how far it is, and a cancel stops it.
TEST(DeckReader, ProgressAndCancel) {
  test::TempDir dir;
  std::string nodes = "*NODE\n";
  // Each line is 8 + 3 × 16 characters and a line end, 57 bytes, so the file has over 11 million
  // bytes: enough for several progress reports.
  for (int i = 1; i <= 200000; ++i)
    nodes += fmt::format("{:>8}{:>16}{:>16}{:>16}\n", i, 0.0, 0.0, 0.0);
  write_files(dir, {{"main.k", "*INCLUDE\nnodes.k\n"}, {"nodes.k", nodes}});
  std::vector<DeckProgress> seen;
  DeckReadControl control;
  control.progress = [&](const DeckProgress& p) { seen.push_back(p); };
  const ModelDeck deck = read_model_deck(dir.file("main.k"), control);
  EXPECT_EQ(deck.nodes.size(), 200000u);
  ASSERT_GE(seen.size(), 3u);
  // The 17 bytes are main.k itself: "*INCLUDE" and "nodes.k" with their line ends. By the last
  // report the total takes in the included file as well.
  EXPECT_EQ(seen.back().bytes_known, 17 + nodes.size());
  // The bytes read may repeat from one report to the next but must not fall.
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end(), [](const auto& a, const auto& b) {
    return a.bytes_read < b.bytes_read;
  }));
  // Declared outside the read because `control` keeps only a pointer to it.
  std::atomic<bool> cancel{false};
  control.cancel = &cancel;
  // Replaces the recording callback. The flag is set from within the read, once some bytes are in,
  // so this tests a cancel midway and not one that was there from the start.
  control.progress = [&](const DeckProgress& p) {
    if (p.bytes_read > 0) cancel = true;
  };
  EXPECT_THROW(read_model_deck(dir.file("main.k"), control), Cancelled);
}

// The marked keyword file being prepared again may be one of the model's
// includes already: it is left out, and said so.
TEST(DeckReader, TheFileBeingWrittenIsLeftOut) {
  test::TempDir dir;
  // Node 99999900 stands in history.key alone, so its absence from the result shows that the file
  // was not read.
  write_files(dir, {{"main.k", "*INCLUDE\nhistory.key\n*NODE\n       1\n"},
                    {"history.key", "*NODE\n99999900,0,0,0\n"}});
  DeckReadControl control;
  // The include is skipped with a warning and the read goes on: node 1, after it in main.k, is
  // still there. The line named is the one with the file name, not the one with *INCLUDE.
  control.leave_out = dir.file("history.key");
  EXPECT_EQ(relative(describe(read_model_deck(dir.file("main.k"), control)), dir),
            "node 1 0 0 0\n"
            "warning: history.key is included at main.k line 2: it is the file being written, and "
            "was not read\n");
}

}  // namespace
}  // namespace sm
