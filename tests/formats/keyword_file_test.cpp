/*
 * Feeds small key-file texts to extract_nodes_ids_from_key_file and checks the two ASIS node IDs
 * and the belt node list that come back. Each text goes through parse, which writes it to a file
 * in a temporary folder, so the extractor works on a real path. The cases cover fixed-width and
 * comma-separated cards, which lines open and close a belt set, and which error wins when several
 * things are absent.
 */
#include "formats/keyword_file.h"

#include <gtest/gtest.h>

#include "base/errors.h"
#include "tests/temp_dir.h"

namespace sm {
namespace {

KeyFileNodes parse(const std::string& text) {
  test::TempDir dir;
  test::write_file(dir.file("model.key"), text);
  return extract_nodes_ids_from_key_file(dir.file("model.key"));
}

TEST(KeywordFile, HistoryCardsAndSetBlock) {
  const KeyFileNodes n = parse(
      "*KEYWORD\n"
      "$ comment with LEFT-ASIS is skipped\n"
      "*DATABASE_HISTORY_NODE_ID\n"
      "      1001                                        LEFT-ASIS\n"
      "      1002                                       RIGHT-ASIS\n"
      "      1003                                        LEFT-ASIS\r\n"  // a later one wins
      "*SET_NODE_LIST_TITLE\n"
      "LapBelt_All_Nodes\n"
      "  99999850       0.0       0.0MECH\n"
      "      2001      2002      2003         0\n"
      "$ a comment inside the set does not end it\n"
      "      2004,     2005      +2006      2.0     2001\n"
      "\n"
      "*SET_NODE_LIST\n"
      "      9999\n"
      "All LapBelt Nodes\n"
      "      3001\n");
  EXPECT_EQ(n.left_asis, 1003);
  EXPECT_EQ(n.right_asis, 1002);
  // IDs keep file order, with the zero padding and the repeated 2001 left in. The MECH card gives
  // nothing, nor do +2006 and 2.0, which are not all digits. 9999 is left out because a keyword
  // line closed the set, and the next LapBelt title opens it again for 3001.
  EXPECT_EQ(n.belt, (std::vector<std::int64_t>{2001, 2002, 2003, 0, 2004, 2005, 2001, 3001}));
}

// Free-format cards: a comma separates fields as white space does.
TEST(KeywordFile, CommaSeparatedFieldsCount) {
  const std::string fixed =
      "*DATABASE_HISTORY_NODE_ID\n"
      "      1001                                        LEFT-ASIS\n"
      "      1002                                       RIGHT-ASIS\n"
      "*SET_NODE_LIST_TITLE\n"
      "LapBelt_All_Nodes\n"
      "  99999850       0.0       0.0MECH\n"
      "      2001      2002      2003      2004\n"
      "      2005         0\n"
      "*END\n";
  // Empty fields between, before or after commas are skipped: `1002,,RIGHT-ASIS` still gives 1002,
  // and `,2005,,0,` gives 2005 and 0.
  const std::string free_format =
      "*DATABASE_HISTORY_NODE_ID\n"
      "1001,LEFT-ASIS\n"
      "1002,,RIGHT-ASIS\n"
      "*SET_NODE_LIST_TITLE\n"
      "LapBelt_All_Nodes\n"
      "99999850,0.0,0.0,MECH\n"
      "2001,2002,2003,2004\n"
      ",2005,,0,\n"
      "*END\n";
  const KeyFileNodes a = parse(fixed);
  const KeyFileNodes b = parse(free_format);
  EXPECT_EQ(b.left_asis, 1001);
  EXPECT_EQ(b.right_asis, 1002);
  EXPECT_EQ(a.left_asis, b.left_asis);
  EXPECT_EQ(a.right_asis, b.right_asis);
  EXPECT_EQ(a.belt, b.belt);
  EXPECT_EQ(b.belt, (std::vector<std::int64_t>{2001, 2002, 2003, 2004, 2005, 0}));

  // A mixed line gives every ID; fields that are not all digits still count for nothing.
  EXPECT_EQ(parse("1 LEFT-ASIS\n2 RIGHT-ASIS\nLapBelt_All_Nodes\n"
                  "2001, 2002,2003 2004\n+1005,1007.0,1008x, 1009\n")
                .belt,
            (std::vector<std::int64_t>{2001, 2002, 2003, 2004, 1009}));
  // The leading comma is skipped, so x1 stands where the ID belongs and is an error.
  EXPECT_THROW(parse(",x1,LEFT-ASIS\n"), ValueError);
}

TEST(KeywordFile, SetCardWithoutSetIdMarkerContributes) {
  const KeyFileNodes n =
      parse("1 LEFT-ASIS\n2 RIGHT-ASIS\nLapBelt_AllNodes\n 77 0 0\n 5 6\n*END\n");
  // The first card here has no MECH, so it is read as node IDs and 77 is kept along with its
  // zeros.
  EXPECT_EQ(n.belt, (std::vector<std::int64_t>{77, 0, 0, 5, 6}));
}

TEST(KeywordFile, FailuresInTheirOrder) {
  // The first text lacks both belt and ASIS lines, yet the belt message is expected: the belt is
  // checked first.
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"*KEYWORD\n", "Can not find lab belt node ids in the key file."},
      {"LapBelt_All_Nodes\n 1 2 3\n", "Can not find one or both ASIS IDs in the key file."},
      {"5 LEFT-ASIS\nLapBelt_All_Nodes\n 1 2 3\n",
       "Can not find one or both ASIS IDs in the key file."},
  };
  for (const auto& c : cases) {
    try {
      parse(c.text);
      FAIL() << c.text;
    } catch (const ValueError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
  // A malformed ASIS ID is an error, whereas a malformed belt field is passed over. Twenty nines
  // exceed the 64-bit range (about 9.2e18) and throw in either place.
  EXPECT_THROW(parse("x1 LEFT-ASIS\n"), ValueError);
  EXPECT_THROW(parse("99999999999999999999 LEFT-ASIS\n"), ValueError);
  EXPECT_THROW(parse("1 LEFT-ASIS\n2 RIGHT-ASIS\nLapBelt_All_Nodes\n 99999999999999999999\n"),
               ValueError);
  EXPECT_THROW(extract_nodes_ids_from_key_file("/nonexistent/model.key"), FileNotFoundError);
}

}  // namespace
}  // namespace sm
