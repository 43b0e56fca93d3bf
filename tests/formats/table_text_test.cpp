// Table files in the encodings spreadsheets save them in, read into the
// same UTF-8 text; and the limits that keep a huge file from exhausting
// the machine.
#include "formats/table_text.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "base/errors.h"
#include "base/read_input.h"
#include "formats/csv_reader.h"
#include "tests/temp_dir.h"

namespace sm {
namespace {

// UTF-16 code units as bytes, written here without the decoder's help.
std::string utf16(const std::u16string& text, bool little, bool mark) {
  std::string out;
  const auto unit = [&](char16_t u) {
    const char high = static_cast<char>(u >> 8), low = static_cast<char>(u & 0xFF);
    out += little ? std::string{low, high} : std::string{high, low};
  };
  if (mark) unit(0xFEFF);
  for (const char16_t u : text) unit(u);
  return out;
}

TEST(TableText, EveryEncodingReadsAsTheSameText) {
  // "Armlehnenhöhe (€)" and a run with an emoji, a code point beyond 16 bits.
  const std::string utf8 =
      "Simulation run,Armlehnenh\xC3\xB6he (\xE2\x82\xAC)\n1,\xF0\x9F\x98\x80\n";
  const std::u16string units = u"Simulation run,Armlehnenh\u00F6he (\u20AC)\n1,\U0001F600\n";
  const std::string windows_warning =
      " is not UTF-8 text: it was read as Windows-1252, as spreadsheet programs on Windows save "
      "CSV files";
  struct Case {
    const char* name;
    std::string bytes;
    std::string text;
    bool warned;
  };
  const Case cases[] = {
      {"UTF-8", utf8, utf8, false},
      {"UTF-8 with its mark", "\xEF\xBB\xBF" + utf8, utf8, false},
      {"UTF-16LE with its mark", utf16(units, true, true), utf8, false},
      {"UTF-16BE with its mark", utf16(units, false, true), utf8, false},
      {"UTF-16LE without", utf16(units, true, false), utf8, false},
      // Windows-1252: 0xF6 is ö, 0x80 the euro sign (not a Latin-1 control).
      {"Windows-1252", "Simulation run,Armlehnenh\xF6he (\x80)\n1,x\n",
       "Simulation run,Armlehnenh\xC3\xB6he (\xE2\x82\xAC)\n1,x\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TableText t = decode_table_text(c.bytes, "t.csv");
    EXPECT_EQ(t.utf8, c.text);
    EXPECT_EQ(t.warning.has_value(), c.warned);
    if (c.warned) {
      EXPECT_EQ(*t.warning, "t.csv" + windows_warning);
    }
  }
  // Through the reader: the column and the warning of the table.
  test::TempDir dir;
  test::write_file(dir.file("w.csv"), cases[5].bytes);
  const Table table = read_csv(dir.file("w.csv"));
  EXPECT_EQ(table.columns.at(1), "Armlehnenh\xC3\xB6he (\xE2\x82\xAC)");
  EXPECT_EQ(table.warnings, std::vector<std::string>{dir.file("w.csv") + windows_warning});
  test::write_file(dir.file("u.csv"), cases[2].bytes);
  EXPECT_EQ(read_csv(dir.file("u.csv")).rows.at(0).at(1), Cell(std::string("\xF0\x9F\x98\x80")));
  EXPECT_TRUE(read_csv(dir.file("u.csv")).warnings.empty());
}

TEST(TableText, BrokenUtf16IsRefusedAskingForUtf8) {
  const std::pair<std::string, std::string> cases[] = {
      {utf16(u"a,b", true, true) + "x", "an odd number of bytes"},
      {utf16(std::u16string(u"a,") + char16_t{0xDC00}, true, true),
       "an unpaired surrogate at byte 6"},
      {utf16(std::u16string(u"a,") + char16_t{0xD800}, false, true),
       "a surrogate pair cut at its end"},
  };
  for (const auto& [bytes, why] : cases) {
    try {
      decode_table_text(bytes, "t.csv");
      ADD_FAILURE() << why;
    } catch (const FormatError& e) {
      EXPECT_EQ(std::string(e.what()), "t.csv is UTF-16 text with " + why + ": save it as UTF-8.");
    }
  }
}

// A table file far beyond a table is refused before it is read (a sparse
// file: its size costs no disk), and so is one that grows beyond it while read.
TEST(TableText, FilesBeyondTheLimitAreRefusedUnread) {
  test::TempDir dir;
  const std::string path = dir.file("huge.csv");
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(kMaxTableBytes + 1)), 0);
  ::close(fd);
  try {
    read_csv(path);
    ADD_FAILURE() << "read";
  } catch (const ValueError& e) {
    EXPECT_EQ(std::string(e.what()),
              path +
                  " has 268435457 bytes, more than 256 MiB: this is no label or parameter "
                  "table.");
  }
  // A device that never ends is cut at the limit.
  try {
    read_input("/dev/zero", 4 << 20, "table");
    ADD_FAILURE() << "read";
  } catch (const ValueError& e) {
    EXPECT_EQ(std::string(e.what()),
              "/dev/zero has more than 4194304 bytes, more than 4 MiB: this is no table.");
  }
}

}  // namespace
}  // namespace sm
