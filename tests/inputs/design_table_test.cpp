// The design's parameter table: which columns are parameters, and every way a
// table and the evaluated runs can disagree, named by run and column.
#include "inputs/design_table.h"

#include <gtest/gtest.h>
#include <xlsxwriter.h>

#include "base/errors.h"
#include "tests/temp_dir.h"

namespace sm {
namespace {

using test::TempDir;

// These tests write small CSV files or a workbook into a temporary folder, read them with
// read_design_table and compare the table that comes back. A column of numbers lands in
// parameters, one of words in texts, and the rows are looked up by run number, with values and
// texts in the order of those two name lists. Refusals are compared as whole messages that begin
// with the file's path. The last test hands a table to join_design with a list of evaluated runs
// and a vector for warnings, which it clears between calls so that each comparison sees one call's
// lines.
TEST(DesignTable, NumbersAreParametersTextsAreKept) {
  TempDir dir;
  test::write_file(dir.file("doe.csv"),
                   "seat_ramp_angle,Simulation run,belt,comment\n"
                   "12.5,2,1e-1,stiff seat\n"
                   "7,1,\"0.3\",\n"
                   ",,,\n");  // an empty line at the end
  const DesignTable t = read_design_table(dir.file("doe.csv"));
  EXPECT_EQ(t.parameters, (std::vector<std::string>{"seat_ramp_angle", "belt"}));
  EXPECT_EQ(t.texts, (std::vector<std::string>{"comment"}));
  // Three lines follow the header but only two rows result: the line of bare commas is dropped,
  // not refused for having no run number.
  ASSERT_EQ(t.rows.size(), 2u);
  // The argument of at() is the run, not the position: run 2 is the file's first data line. Its
  // 12.5 belongs to seat_ramp_angle and its 1e-1 to belt, with the run column between them left
  // out.
  EXPECT_EQ(t.rows.at(2).values, (std::vector<double>{12.5, 0.1}));
  EXPECT_EQ(t.rows.at(1).values, (std::vector<double>{7, 0.3}));
  EXPECT_EQ(t.rows.at(2).texts, (std::vector<std::string>{"stiff seat"}));
  // A blank in a text column stays as an empty string, so texts keeps one entry per text column. A
  // blank in a number column is refused instead.
  EXPECT_EQ(t.rows.at(1).texts, (std::vector<std::string>{""}));
}

TEST(DesignTable, WorkbookLikeTheLabelFile) {
  TempDir dir;
  lxw_workbook* book = workbook_new(dir.file("doe.xlsx").c_str());
  lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
  worksheet_write_string(sheet, 0, 0, "Simulation run", nullptr);
  worksheet_write_string(sheet, 0, 1, "angle", nullptr);
  worksheet_write_string(sheet, 0, 2, "seat", nullptr);
  worksheet_write_number(sheet, 1, 0, 4, nullptr);
  worksheet_write_number(sheet, 1, 1, 30.25, nullptr);
  worksheet_write_string(sheet, 1, 2, "B", nullptr);
  // libxlsxwriter writes the file on close, so the table can be read only after this succeeds.
  ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);
  const DesignTable t = read_design_table(dir.file("doe.xlsx"));
  EXPECT_EQ(t.parameters, (std::vector<std::string>{"angle"}));
  EXPECT_EQ(t.texts, (std::vector<std::string>{"seat"}));
  EXPECT_EQ(t.rows.at(4).values, (std::vector<double>{30.25}));
}

TEST(DesignTable, RefusalsNameTheRunAndTheColumn) {
  struct Case {
    const char* name;
    const char* csv;
    bool lookup;          // a LookupError, else a ValueError
    const char* message;  // after "<path>"
  };
  // Column numbers in the messages count from 1 and include the run column: in "Simulation
  // run,angle,b,angle" the two angles are columns 2 and 4. Rows are named by their run, so the
  // blank in the second data line is reported as run 7.
  const Case cases[] = {
      {"no run column", "Run,a\n1,2\n", true,
       " has no column \"Simulation run\"; its columns are \"Run\", \"a\"."},
      {"run not whole", "Simulation run,a\n2.5,1\n", false,
       ": the run \"2.5\" in column \"Simulation run\" is no whole number."},
      {"run a text", "Simulation run,a\nfirst,1\n", false,
       ": the run \"first\" in column \"Simulation run\" is no whole number."},
      {"run twice", "Simulation run,a\n3,1\n3,2\n", false, ": run 3 has more than one row."},
      {"text among numbers", "Simulation run,a\n1,1\n2,high\n", false,
       ": run 2 has the text \"high\" in column \"a\", whose other cells are numbers."},
      {"missing number", "Simulation run,a,b\n1,1,2\n7,,2\n", false,
       ": run 7 has no value in column \"a\", whose other cells are numbers."},
      {"a column twice", "Simulation run,angle,b,angle\n1,1,2,3\n", false,
       " has two columns \"angle\" (columns 2 and 4): each column's name must be its own."},
      {"the run column twice", "Simulation run,a,Simulation run\n1,1,1\n", false,
       " has two columns \"Simulation run\" (columns 1 and 3): each column's name must be its "
       "own."},
      {"values without a name", "Simulation run,a,\n1,1,5\n", false,
       ": column 3 has values but no name: name it in the header row, or remove it."},
      {"a header of megabytes",
       "Run,\"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\"\n1,2\n", true,
       " has no column \"Simulation run\"; its columns are \"Run\", "
       "\"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa…\"."},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.file("t.csv");
    test::write_file(path, c.csv);
    try {
      read_design_table(path);
      // Reached only when the read returns without throwing. ADD_FAILURE does not leave the test,
      // so the remaining cases still run.
      ADD_FAILURE() << "no error";
    } catch (const LookupError& e) {
      // The handler that was entered shows the kind of error, and the flag must agree with it; the
      // text alone would not tell the two kinds apart.
      EXPECT_TRUE(c.lookup);
      EXPECT_EQ(std::string(e.what()), path + c.message);
    } catch (const ValueError& e) {
      EXPECT_FALSE(c.lookup);
      EXPECT_EQ(std::string(e.what()), path + c.message);
    }
  }
  EXPECT_THROW(read_design_table(dir.file("missing.csv")), FileNotFoundError);
  // Separators at the ends of the lines make columns without name or value: nothing.
  test::write_file(dir.file("trailing.csv"), "Simulation run,a,,\n1,2,,\n");
  // Both unnamed columns are blank in every row, so they are ignored. With a 5 under the empty
  // header, as in the case "values without a name", the file is refused.
  EXPECT_EQ(read_design_table(dir.file("trailing.csv")).parameters, std::vector<std::string>{"a"});
}

TEST(DesignTable, JoinFollowsTheEvaluatedRunsAndNamesEveryMismatch) {
  TempDir dir;
  test::write_file(dir.file("doe.csv"), "Simulation run,a,note\n1,10,x\n2,20,y\n3,30,z\n9,90,w\n");
  const DesignTable t = read_design_table(dir.file("doe.csv"));
  std::vector<std::string> warnings;
  // The runs are given in another order than the file's rows, so a join that merely copied the
  // rows in file order would fail here.
  const JoinedDesign j = join_design(t, {3, 1, 2}, warnings);
  // The outer index follows the list of runs and the inner one the parameters: run 3 comes first,
  // with its 30.
  EXPECT_EQ(j.values, (std::vector<std::vector<double>>{{30}, {10}, {20}}));
  EXPECT_EQ(j.words, (std::vector<std::vector<std::string>>{{"z"}, {"x"}, {"y"}}));
  EXPECT_EQ(warnings, (std::vector<std::string>{"the parameter table " + dir.file("doe.csv") +
                                                " has a row for run 9, which was not evaluated"}));
  // Rows of many runs not evaluated: one line, the first few named.
  std::string many = "Simulation run,a\n";
  // Of 100,000 rows, runs 1 and 5 are evaluated, which leaves 99,998. The warning names 2, 3 and 4
  // and counts the other 99,995.
  for (int run = 1; run <= 100000; ++run) many += std::to_string(run) + ",1\n";
  test::write_file(dir.file("many.csv"), many);
  warnings.clear();
  join_design(read_design_table(dir.file("many.csv")), {5, 1}, warnings);
  EXPECT_EQ(
      warnings,
      (std::vector<std::string>{"the parameter table " + dir.file("many.csv") +
                                " has rows for 99,998 runs that were not evaluated: 2, 3, 4, … "
                                "(99,995 more)"}));
  warnings.clear();
  try {
    // The table has runs 1, 2, 3 and 9. A row without an evaluated run only warns, but an
    // evaluated run without a row, here 4, is an error.
    join_design(t, {1, 4}, warnings);
    ADD_FAILURE() << "no error";
  } catch (const LookupError& e) {
    EXPECT_EQ(std::string(e.what()),
              "Run 4 has no row in the parameter table " + dir.file("doe.csv") + ".");
  }
}

}  // namespace
}  // namespace sm
