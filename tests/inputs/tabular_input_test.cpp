// Label files as users bring them: CSV variants and workbooks of several writers.
#include "formats/tabular_input.h"

#include <gtest/gtest.h>
#include <xlsxwriter.h>

#include <cstdlib>

#include "base/errors.h"
#include "inputs/true_labels.h"
#include "tests/temp_dir.h"

namespace sm {
namespace {

using test::TempDir;

// Files are read into a Table, whose cells are numbers, texts or missing, and then into a
// LabelTable, which finds a row by its run number. The CSV tests cover separators, quoting and
// number parsing; the workbook tests read files written by libxlsxwriter and openpyxl, and files
// that must be refused. On a LabelTable, row_of turns a run into a row index, which cell then
// takes together with a column name. A faulty file shows up as a particular error type, in several
// places with its exact message.
TEST(Csv, HeaderNumbersQuotesBomAndCrlf) {
  TempDir dir;
  // The three leading bytes are the UTF-8 byte order mark, which must not become part of the first
  // column's name. The last hex escape ends at the S, which is no hex digit, so mark and name can
  // share one literal.
  test::write_file(dir.file("l.CSV"),
                   "\xEF\xBB\xBFSimulation run,Left Body Side Submarining,\"Right, side\"\r\n"
                   "7,Yes,\"said \"\"No\"\"\"\r\n"
                   "7.5,,\"two\nlines\"\r\n"
                   "x,1e3\r\n");
  // The extension is in capitals on purpose: the file must still be read as CSV.
  const Table t = load_tabular_input(dir.file("l.CSV"));
  ASSERT_EQ(t.columns, (std::vector<std::string>{"Simulation run", "Left Body Side Submarining",
                                                 "Right, side"}));
  // The line break inside the quotes belongs to its field, so the four lines of text after the
  // header make three rows.
  ASSERT_EQ(t.rows.size(), 3u);
  EXPECT_EQ(t.rows[0][0], Cell(7.0));
  EXPECT_EQ(t.rows[0][2], Cell(std::string("said \"No\"")));
  // An empty field is a missing cell, not an empty text.
  EXPECT_TRUE(is_missing(t.rows[1][1]));
  EXPECT_EQ(t.rows[1][2], Cell(std::string("two\nlines")));
  EXPECT_EQ(t.rows[2][1], Cell(1000.0));
  EXPECT_TRUE(is_missing(t.rows[2][2]));  // short rows are padded
}

TEST(Csv, Refusals) {
  TempDir dir;
  EXPECT_THROW(read_csv(dir.file("missing.csv")), FileNotFoundError);
  test::write_file(dir.file("nan.csv"), "a\nnan\ninf\n");
  EXPECT_EQ(read_csv(dir.file("nan.csv")).rows[0][0],
            Cell(std::string("nan")));  // only finite numbers
  // A label column twice would make the labels depend on which one is read.
  test::write_file(
      dir.file("twice.csv"),
      "Simulation run,Left Body Side Submarining,Left Body Side Submarining\n1,Yes,No\n");
  try {
    LabelTable::from_file(dir.file("twice.csv"));
    ADD_FAILURE() << "read";
  } catch (const ValueError& e) {
    EXPECT_EQ(std::string(e.what()),
              dir.file("twice.csv") +
                  " has two columns \"Left Body Side Submarining\" (columns 2 and 3): each "
                  "column's name must be its own.");
  }
}

// Spreadsheets in comma-decimal locales save ";" between fields; a comma file
// with semicolons in its fields reads as before.
TEST(Csv, SemicolonFilesAndColumnsNamedInMismatches) {
  TempDir dir;
  test::write_file(dir.file("de.csv"),
                   "Simulation run;Left Body Side Submarining;Right Body Side Submarining\r\n"
                   "1;Yes;No\r\n2;\"a;b\";1,5\r\n");
  const LabelTable de = LabelTable::from_file(dir.file("de.csv"));
  EXPECT_EQ(de.cell(de.row_of(1), kRightLabelColumn), Cell(std::string("No")));
  EXPECT_EQ(de.cell(de.row_of(2), kLeftLabelColumn), Cell(std::string("a;b")));
  // The decimal comma neither splits the field nor makes the number 1.5: the cell stays text.
  EXPECT_EQ(de.cell(de.row_of(2), kRightLabelColumn), Cell(std::string("1,5")));
  test::write_file(dir.file("comma.csv"), "Simulation run,Note\n1,a;b\n");
  const Table comma = read_csv(dir.file("comma.csv"));
  // The header has a comma and no semicolon, so the semicolon in the row below does not change the
  // separator.
  EXPECT_EQ(comma.columns.size(), 2u);
  EXPECT_EQ(comma.rows[0][1], Cell(std::string("a;b")));
  // A tab is not taken as a separator, so the whole header line becomes one column name. The
  // message shows the tab as a backslash and a t, which makes the cause visible.
  test::write_file(dir.file("tab.csv"), "Simulation run\tLeft\n1\tYes\n");
  try {
    LabelTable::from_file(dir.file("tab.csv"));
    ADD_FAILURE() << "no error";
  } catch (const LookupError& e) {
    EXPECT_EQ(std::string(e.what()), dir.file("tab.csv") +
                                         " has no column \"Simulation run\"; its columns are "
                                         "\"Simulation run\\tLeft\".");
  }
  try {
    // This message has no path, and it lists only the label columns, since the run column is the
    // key.
    de.cell(0, "Overall");
    ADD_FAILURE() << "no error";
  } catch (const LookupError& e) {
    EXPECT_EQ(std::string(e.what()),
              "The true-label table has no column \"Overall\"; its columns are \"Left Body Side "
              "Submarining\", \"Right Body Side Submarining\".");
  }
}

TEST(Xlsx, WrittenByLibxlsxwriterWithGapsAndTypes) {
  TempDir dir;
  const std::string path = dir.file("labels.xlsx");
  lxw_workbook* book = workbook_new(path.c_str());
  lxw_worksheet* sheet = workbook_add_worksheet(book, "Labels");
  worksheet_write_string(sheet, 0, 0, "Simulation run", nullptr);
  worksheet_write_string(sheet, 0, 1, "Left Body Side Submarining", nullptr);
  // Column index 2 gets no header and no cells. It still counts as a column, so this label stays
  // at index 3 and the table has four columns.
  worksheet_write_string(sheet, 0, 3, "Right Body Side Submarining", nullptr);
  worksheet_write_number(sheet, 1, 0, 3, nullptr);
  worksheet_write_string(sheet, 1, 1, "Yes", nullptr);
  worksheet_write_number(sheet, 4, 0, 0.1, nullptr);  // rows 2 and 3 skipped
  worksheet_write_string(sheet, 4, 3, "No", nullptr);
  worksheet_write_boolean(sheet, 4, 1, 1, nullptr);
  ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);
  const Table t = load_tabular_input(path);
  ASSERT_EQ(t.columns.size(), 4u);
  EXPECT_EQ(t.columns[3], "Right Body Side Submarining");
  // Blank sheet rows are dropped: sheet rows 1 and 4 become t.rows[0] and t.rows[1].
  ASSERT_EQ(t.rows.size(), 2u);
  EXPECT_EQ(t.rows[0][0], Cell(3.0));
  EXPECT_EQ(t.rows[0][1], Cell(std::string("Yes")));
  EXPECT_EQ(t.rows[1][0], Cell(0.1));
  // A boolean cell is read as a number, true as 1.
  EXPECT_EQ(t.rows[1][1], Cell(1.0));
  EXPECT_EQ(t.rows[1][3], Cell(std::string("No")));
}

TEST(Xlsx, WrittenByOpenpyxl) {
  // The command also fails when there is no interpreter at that path, so the test is skipped in
  // that case too.
  if (std::system("/usr/bin/python3 -c 'import openpyxl' 2>/dev/null") != 0)
    GTEST_SKIP() << "no openpyxl";
  TempDir dir;
  const std::string path = dir.file("o.xlsx");
  const std::string script =
      "import openpyxl,sys\n"
      "wb=openpyxl.Workbook(); ws=wb.active\n"
      "ws.append(['Simulation run','Left Body Side Submarining','Right Body Side Submarining'])\n"
      "ws.append([1,'Yes','No']); ws.append([2.0,None,'Yes']); ws.append(['3','No','No'])\n"
      "wb.save(sys.argv[1])\n";
  test::write_file(dir.file("make.py"), script);
  ASSERT_EQ(std::system(("/usr/bin/python3 " + dir.file("make.py") + " " + path).c_str()), 0);
  const LabelTable labels = LabelTable::from_file(path);
  EXPECT_EQ(labels.cell(labels.row_of(1), kRightLabelColumn), Cell(std::string("No")));
  // None leaves the cell without a value, which reads as missing. The row itself is found by run 2
  // although the script gave 2.0.
  EXPECT_TRUE(is_missing(labels.cell(labels.row_of(2), kLeftLabelColumn)));
  EXPECT_THROW(labels.row_of(3), LookupError);  // a run number stored as text never matches
}

TEST(Xlsx, FarFlungCellsAreRefusedNotFilledOut) {
  test::TempDir dir;
  const std::string path = dir.file("wide.xlsx");
  lxw_workbook* book = workbook_new(path.c_str());
  lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
  // Index 16383 is the last column a worksheet can have. Filled out, 700 rows of 16,384 columns
  // would be 11,468,800 cells for only 700 values.
  for (lxw_row_t r = 0; r < 700; ++r)
    worksheet_write_number(sheet, r, 16383, 1, nullptr);  // column XFD
  ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);
  EXPECT_THROW(read_xlsx(path), FormatError);
}

TEST(Xlsx, NotAWorkbook) {
  TempDir dir;
  test::write_file(dir.file("labels.xlsx"), "Simulation run,Left\n1,Yes\n");
  // The name says workbook but the content is CSV: that is a format error, while an absent file
  // has an error type of its own.
  EXPECT_THROW(read_xlsx(dir.file("labels.xlsx")), FormatError);
  EXPECT_THROW(read_xlsx(dir.file("none.xlsx")), FileNotFoundError);
}

TEST(LabelTable, KeysByValueDuplicatesAndCompleteRows) {
  TempDir dir;
  test::write_file(dir.file("l.csv"),
                   "Simulation run,Left Body Side Submarining,Right Body Side Submarining,Note\n"
                   "7.0,Yes,No,a\n8,No,,b\n8,Yes,Yes,c\n");
  const LabelTable t = LabelTable::from_file(dir.file("l.csv"));
  EXPECT_EQ(t.columns.size(), 3u);  // the key is no column
  EXPECT_EQ(t.cell(t.row_of(7), kLeftLabelColumn), Cell(std::string("Yes")));
  // Run 8 has two rows. The file still loads, and the error comes only when that run is asked for,
  // so run 7 stays usable.
  EXPECT_THROW(t.row_of(8), ValueError);
  EXPECT_THROW(t.row_of(9), LookupError);
  // Run 7 has all three cells filled, and one such row is enough.
  EXPECT_TRUE(t.has_complete_row());
  test::write_file(
      dir.file("blank.csv"),
      "Simulation run,Left Body Side Submarining,Right Body Side Submarining,Note\n1,Yes,No,\n");
  // Only Note is blank here, so completeness covers the other columns as well as the two labels.
  EXPECT_FALSE(LabelTable::from_file(dir.file("blank.csv")).has_complete_row());
  test::write_file(dir.file("nokey.csv"), "Run,Left\n1,Yes\n");
  EXPECT_THROW(LabelTable::from_file(dir.file("nokey.csv")), LookupError);
  // One pair per run, left before right: the typed "1" becomes Yes and "0" becomes No.
  const LabelTable typed = LabelTable::typed({4}, {{"1", "0"}});
  EXPECT_EQ(typed.cell(0, kLeftLabelColumn), Cell(std::string("Yes")));
  EXPECT_EQ(typed.cell(0, kRightLabelColumn), Cell(std::string("No")));
}

}  // namespace
}  // namespace sm
