// One error policy: the same kind of fault is the same kind of error, with
// the same dialog title and command-line prefix, wherever it is found.
#include <gtest/gtest.h>
#include <zip.h>

#include <cstdlib>
#include <cstring>
#include <functional>

#include "base/error_table.h"
#include "base/errors.h"
#include "binout/lsda.h"
#include "binout/lsda_error.h"
#include "formats/tabular_input.h"
#include "inputs/true_labels.h"
#include "tests/binout/lsda_bytes.h"
#include "tests/temp_dir.h"

namespace sm {
namespace {

using test::TempDir;

// The reader's own error is a format error, shown as every other analysis error.
TEST(ErrorPolicy, ReaderErrorsAreFormatErrors) {
  try {
    throw LsdaError("cut");
  } catch (const std::exception& e) {
    EXPECT_NE(dynamic_cast<const FormatError*>(&e), nullptr);
    EXPECT_EQ(error_report(e).text, "An error occurred during analysis:\ncut");
  }
}

// A zip whose one entry of `size` blanks compresses to almost nothing.
void write_zip(const std::string& path, const char* entry, std::size_t size) {
  int error = 0;
  zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  ASSERT_NE(z, nullptr);
  void* bytes = std::malloc(size);
  std::memset(bytes, ' ', size);
  zip_source_t* s = zip_source_buffer(z, bytes, size, 1);
  ASSERT_GE(zip_file_add(z, entry, s, ZIP_FL_OVERWRITE), 0);
  ASSERT_EQ(zip_close(z), 0);
}

// Damaged label files are format errors whichever their format, with their exact messages.
TEST(ErrorPolicy, DamagedTablesAreFormatErrors) {
  TempDir dir;
  test::write_file(dir.file("quote.csv"), "a,b\n\"unterminated\n");
  test::write_file(dir.file("inner.csv"), "a,b\n1,2\n3,x\"y\n");
  test::write_file(dir.file("wide.csv"), "a,b\n1,2,3\n");
  test::write_file(dir.file("empty.csv"), "");
  test::write_file(dir.file("text.xlsx"), "a,b\n1,2\n");
  write_zip(dir.file("bomb.xlsx"), "xl/workbook.xml", (64u << 20) + 1);
  const struct {
    const char* file;
    std::string message;
  } cases[] = {
      {"quote.csv",
       dir.file("quote.csv") + " is not valid CSV: a quoted field is not closed at its end"},
      {"inner.csv", dir.file("inner.csv") +
                        " is not valid CSV: line 3 has a quote inside a field that does not start "
                        "with one, or text after a closing quote"},
      {"wide.csv", dir.file("wide.csv") + ": line 2 has 3 fields, the header 2"},
      {"empty.csv", dir.file("empty.csv") + " has no header row"},
      {"text.xlsx", dir.file("text.xlsx") + " is not an .xlsx workbook (not a zip file)"},
      {"bomb.xlsx", dir.file("bomb.xlsx") +
                        ": part xl/workbook.xml inflates to more than 64 "
                        "MiB; this is no label, parameter or pretensioning-time workbook"},
  };
  for (const auto& c : cases) {
    try {
      LabelTable::from_file(dir.file(c.file));
      FAIL() << c.file;
    } catch (const std::exception& e) {
      EXPECT_NE(dynamic_cast<const FormatError*>(&e), nullptr) << c.file;
      EXPECT_EQ(error_report(e).title, "Analysis Error");
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

// A directory name that is not UTF-8 is damage like any other in a binout.
TEST(ErrorPolicy, UndecodableBinoutNameIsAFormatError) {
  test::LsdaBytes b;
  const std::size_t first = b.table_offset_record();
  b.patch(first, static_cast<std::int64_t>(b.begin_table()), 8);
  const std::size_t at = b.pos();
  b.cd("/\xff\xfe");
  b.end_table();
  TempDir dir;
  test::write_file(dir.file("f"), b.bytes);
  try {
    lsda::Lsda in(dir.file("f"));
    FAIL();
  } catch (const std::exception& e) {
    EXPECT_NE(dynamic_cast<const LsdaError*>(&e), nullptr);
    EXPECT_EQ(error_report(e).prefix, "Analysis Error");
    EXPECT_EQ(std::string(e.what()), dir.file("f") + ": directory path at offset " +
                                         std::to_string(at) + " is not valid UTF-8");
  }
}

}  // namespace
}  // namespace sm
