// The bytes on disk: the worked example, every header layout, and corrupt files.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <variant>

#include "base/errors.h"
#include "binout/block_reader.h"
#include "binout/lsda.h"
#include "binout/lsda_error.h"
#include "tests/binout/lsda_bytes.h"
#include "tests/temp_dir.h"

namespace sm::lsda {
namespace {

using test::LsdaBytes;
using test::TempDir;

TEST(LsdaFormat, WorkedExampleByteForByte) {
  TempDir dir;
  const std::string path = dir.file("example.lsda");
  {
    // The writer is destroyed at the end of this scope, before the file is read back.
    Lsda out(path, "w");
    out.cd("/a");
    const std::int64_t values[] = {1, 2};
    out.write("x", I4, std::span<const std::int64_t>(values));
  }
  LsdaBytes expected;
  // The header takes bytes 0 to 7 and this record 8 to 24. The CD record follows at 25 with 11
  // bytes, DATA at 36 with 20, so the table starts at 56.
  expected.table_offset_record(56);
  expected.cd("/a");
  EXPECT_EQ(expected.data("x", I4, expected.i4({1, 2})), 36u);
  EXPECT_EQ(expected.begin_table(), 56u);
  // The table length covers the whole table up to the end of the file: 9 + 11 + 27 + 17 = 64
  // bytes, from 56 to 120.
  expected.patch(56, 64, 8);
  expected.cd("/a");
  expected.variable("x", I4, 36, 2);
  expected.end_table(0);
  ASSERT_EQ(expected.bytes.size(), 120u);
  EXPECT_EQ(test::read_file(path), expected.bytes);

  Lsda in(path);
  const Symbol* x = in.get("/a")->get_variable("x");
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(x->offset, 36u);
  EXPECT_EQ(std::get<Int64s>(x->read()), (Int64s{1, 2}));
}

// Every combination of field widths, both byte orders and a long header.
struct LayoutCase {
  int L, O, C, T;
  bool big;
  int header;
};

// GoogleTest finds this overload by argument-dependent lookup and uses it to show the parameter of
// a failing case.
void PrintTo(const LayoutCase& c, std::ostream* os) {
  *os << c.L << c.O << c.C << c.T << (c.big ? " big" : " little") << " header " << c.header;
}

class LayoutTest : public testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutTest, WrittenFileReadsBack) {
  const LayoutCase c = GetParam();
  TempDir dir;
  const std::string path = dir.file("f.lsda");
  Layout layout;
  layout.lengthsize = c.L;
  layout.offsetsize = c.O;
  layout.commandsize = c.C;
  layout.typesize = c.T;
  layout.big_endian = c.big;
  layout.header_length = c.header;
  // -7 needs its sign extended when read back, and 300 does not fit in one byte, so a wrong byte
  // order would show.
  const std::int64_t ints[] = {-7, 300};
  const double reals[] = {0.25};
  {
    Lsda out(path, "w+", layout);
    out.cd("/a");
    out.write("x", I4, std::span<const std::int64_t>(ints));
    if (c.O >= 2) {  // one-byte offsets leave room for one table only
      // Puts the second variable into a table of its own, so reading it back also follows the link
      // from one table to the next.
      out.flush();
      out.cd("/a/b");
      out.write("r", R8, std::span<const double>(reals));
    }
  }
  Lsda in(path);
  const Symbol* a = in.get("/a");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(std::get<Int64s>(a->get_variable("x")->read()), (Int64s{-7, 300}));
  if (c.O >= 2) {
    EXPECT_EQ(std::get<Reals>(in.get("/a/b")->get_variable("r")->read()), (Reals{0.25}));
  }
}

std::vector<LayoutCase> all_layouts() {
  std::vector<LayoutCase> cases;
  // Of the 256 width combinations, 172 remain: 144 without a one-byte length or offset, and 28
  // with one, where C and T are at most 2.
  for (int L : {1, 2, 4, 8})
    for (int O : {1, 2, 4, 8})
      for (int C : {1, 2, 4, 8})
        for (int T : {1, 2, 4, 8}) {
          if (L == 1 || O == 1) {
            // Records of one-byte fields hold at most 127 bytes: small headers only.
            if (C > 2 || T > 2) continue;
          }
          // The sum picks the byte order, which mixes both orders over the widths without doubling
          // the cases: 8, 8, 1, 1 adds up to 18 and is big-endian, 8, 8, 1, 2 adds up to 19 and is
          // little-endian.
          cases.push_back({L, O, C, T, (L + O + C + T) % 3 == 0, 8});
        }
  cases.push_back({8, 8, 1, 1, true, 16});
  cases.push_back({8, 8, 1, 1, false, 40});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Widths, LayoutTest, testing::ValuesIn(all_layouts()),
                         [](const auto& info) {
                           const LayoutCase& c = info.param;
                           // Test names must be unique and made of letters and digits here. The
                           // header length is needed: L8O8C1T1big occurs with headers of 8 and 16
                           // bytes.
                           return "L" + std::to_string(c.L) + "O" + std::to_string(c.O) + "C" +
                                  std::to_string(c.C) + "T" + std::to_string(c.T) +
                                  (c.big ? "big" : "little") + "H" + std::to_string(c.header);
                         });

TEST(LsdaFormat, LongHeaderIsSkippedUnread) {
  LsdaBytes b(8, 8, 1, 1, false, 16);
  // A reader that took records to start at byte 8 would meet these bytes as a length and fail.
  for (int i = 8; i < 16; ++i) b.bytes[static_cast<std::size_t>(i)] = '\x7f';  // never looked at
  const std::size_t first = b.table_offset_record();
  b.cd("/a");
  const std::size_t x = b.data("x", I4, b.i4({5}));
  // begin_table() runs first, as an argument: it appends the table's start and returns its
  // position, which patch() then stores in the record at the front of the file.
  b.patch(first, static_cast<std::int64_t>(b.begin_table()), 8);
  b.cd("/a");
  b.variable("x", I4, static_cast<std::int64_t>(x), 1);
  b.end_table();
  TempDir dir;
  test::write_file(dir.file("f"), b.bytes);
  Lsda in(dir.file("f"));
  EXPECT_EQ(std::get<Int64s>(in.get("/a")->get_variable("x")->read()), (Int64s{5}));
}

TEST(LsdaFormat, ByteOrderTwoIsLittleEndian) {
  LsdaBytes b;
  b.bytes[5] = 2;
  const std::size_t first = b.table_offset_record();
  // 258 is 0x0102, so its bytes 02 01 00 00 read differently in the other byte order.
  const std::size_t x = b.data("abc", I4, b.i4({258}));
  b.patch(first, static_cast<std::int64_t>(b.begin_table()), 8);
  b.cd("/d");
  b.variable("abc", I4, static_cast<std::int64_t>(x), 1);
  b.end_table();
  TempDir dir;
  test::write_file(dir.file("f"), b.bytes);
  Lsda in(dir.file("f"));
  const Symbol* v = in.get("/d")->get_variable("abc");
  // A 3-byte name with I4 values: the values start 14 bytes into the record.
  EXPECT_EQ(v->read_raw().data, std::string("\x02\x01\x00\x00", 4));
  EXPECT_EQ(std::get<Int64s>(v->read()), (Int64s{258}));
}

TEST(LsdaFormat, SecondTableMayStartWithRelativeCd) {
  LsdaBytes b(4, 4, 2, 1);  // narrow fields: names still split off by record length
  const std::size_t first = b.table_offset_record();
  const std::size_t x = b.data("x", I4, b.i4({1}));
  const std::size_t y = b.data("y", I4, b.i4({2}));
  b.patch(first, static_cast<std::int64_t>(b.begin_table()), 4);
  b.cd("/nodout/d000001");
  b.variable("x", I4, static_cast<std::int64_t>(x), 1);
  const std::size_t next = b.end_table();
  // Links the tables: the second begins here, and its position goes into the next-table field that
  // ended the first.
  b.patch(next, static_cast<std::int64_t>(b.begin_table()), 4);
  // Relative to the directory where the previous table stopped: from /nodout/d000001, up one level
  // and down again gives /nodout/d000002. The current directory must therefore carry over from
  // table to table.
  b.cd("../d000002");
  b.variable("y", I4, static_cast<std::int64_t>(y), 1);
  b.end_table();
  TempDir dir;
  test::write_file(dir.file("f"), b.bytes);
  Lsda in(dir.file("f"));
  ASSERT_NE(in.get("/nodout/d000002"), nullptr);
  EXPECT_EQ(std::get<Int64s>(in.get("/nodout/d000002")->get_variable("y")->read()), (Int64s{2}));
}

TEST(LsdaFormat, TableEndingWithAnotherCommandIsAFormatError) {
  LsdaBytes b;
  const std::size_t first = b.table_offset_record();
  const std::size_t x = b.data("x", I4, b.i4({1}));
  b.patch(first, static_cast<std::int64_t>(b.begin_table()), 8);
  b.cd("/a");
  b.variable("x", I4, static_cast<std::int64_t>(x), 1);
  // A DATA command where ENDSYMBOLTABLE belongs.
  const std::size_t wrong = b.pos();
  // 17 is also the right length for ENDSYMBOLTABLE (8 + 1 + 8), so the command is the one thing
  // wrong with this record.
  b.field(17, 8);
  b.field(3, 1);
  b.field(0, 8);
  TempDir dir;
  test::write_file(dir.file("f"), b.bytes);
  try {
    Lsda in(dir.file("f"));
    FAIL() << "opened";
  } catch (const LsdaError& e) {
    EXPECT_EQ(std::string(e.what()),
              fmt::format("expected command 6, found 3 at offset {} of {}", wrong, dir.file("f")));
  }
}

// One CD record naming thousands of nested directories: refused at a fixed
// depth with the file and the record's offset, never a stack overflow; the
// same where the directory is left out and its levels are only counted.
TEST(LsdaFormat, DirectoriesNestedTooDeeplyAreRefused) {
  TempDir dir;
  // The deepest level allowed, the first one refused, and a depth far beyond both.
  for (const std::size_t levels : {Lsda::kMaxDepth, Lsda::kMaxDepth + 1, std::size_t{30000}}) {
    LsdaBytes b;
    const std::size_t first = b.table_offset_record();
    b.patch(first, static_cast<std::int64_t>(b.begin_table()), 8);
    // Taken after the table's start has been written, so it is the offset of the CD record itself,
    // which the error must name.
    const std::size_t cd_at = b.pos();
    std::string path;
    for (std::size_t i = 0; i < levels; ++i) path += "/d";
    b.cd(path);
    b.end_table();
    test::write_file(dir.file("deep"), b.bytes);
    // An empty list keeps all directories. With "nodout" the path made of "d" levels is left out,
    // yet its depth must still be checked.
    for (const std::vector<std::string>& only : {std::vector<std::string>{}, {"nodout"}}) {
      const auto open = [&] {
        return Lsda(std::vector<std::string>{dir.file("deep")}, "r", Layout::native(), only);
      };
      if (levels == Lsda::kMaxDepth) {
        Lsda in = open();
        // At the limit both files open, but the path exists only when nothing was filtered out.
        EXPECT_EQ(in.get(path) != nullptr, only.empty());
        continue;
      }
      try {
        Lsda in = open();
        FAIL() << levels;
      } catch (const LsdaError& e) {
        EXPECT_EQ(
            std::string(e.what()),
            fmt::format("{}: CD record at offset {}: directories nested deeper than 256 levels",
                        dir.file("deep"), cd_at));
      }
    }
  }
}

TEST(LsdaFormat, DeepTreesAreTornDownWithoutRecursion) {
  auto root = std::make_unique<Symbol>();
  Symbol* dir = root.get();
  // Each directory becomes the parent of the next, giving one chain of 300000 levels. It is built
  // directly from symbols, so the depth limit on files does not apply.
  for (int i = 0; i < 300000; ++i) dir = dir->add_directory("d");
  root.reset();  // a recursive teardown overflows the stack here
  SUCCEED();
}

TEST(LsdaFormat, FileWithoutTableOpensEmpty) {
  TempDir dir;
  { Lsda out(dir.file("f"), "w"); }
  Lsda in(dir.file("f"));
  // A writer closed without any data must still leave a file that opens, with an empty root.
  EXPECT_TRUE(in.root().children().empty());
}

// Corrupt and hostile files: each gives its error (or no entries), never a crash.
struct CorruptCase {
  const char* name;
  // A function rather than the bytes themselves, so each file is built when its test runs, not
  // while the table is initialized.
  std::string (*make)();
  const char* message;  // expected part of the error, or "" for a file that opens
};

// Layout of the 109 bytes, which the edits below rely on: header 0, table offset record 8 (command
// 16, offset field 17 to 24), DATA 25, table start 45, CD 54, VARIABLE 65, ENDSYMBOLTABLE 92.
std::string valid_file() {
  LsdaBytes b;
  const std::size_t first = b.table_offset_record();
  const std::size_t x = b.data("x", I4, b.i4({1, 2}));
  b.patch(first, static_cast<std::int64_t>(b.begin_table()), 8);
  b.cd("/a");
  b.variable("x", I4, static_cast<std::int64_t>(x), 2);
  b.end_table();
  return b.bytes;
}

// The DATA record stays valid at offset 25; just the table's entry for x takes the given values.
std::string with_variable(std::int64_t type, std::int64_t offset, std::int64_t count) {
  LsdaBytes b;
  const std::size_t first = b.table_offset_record();
  b.data("x", I4, b.i4({1, 2}));
  b.patch(first, static_cast<std::int64_t>(b.begin_table()), 8);
  b.cd("/a");
  b.variable("x", type, offset, count);
  b.end_table();
  return b.bytes;
}

// The two largest counts also test the size arithmetic: 2^61 values of 4 bytes make 2^63 bytes,
// one more than a signed 64-bit number holds, and INT64_MAX values of 8 bytes overflow too. A
// product that wrapped could pass for a small size.
const CorruptCase kCorrupt[] = {
    {"Empty", [] { return std::string(); }, "fewer than the 8 of an LSDA header"},
    {"ShortHeader", [] { return std::string("\x08\x08\x08", 3); }, "fewer than the 8"},
    {"BadWidth",
     [] {
       auto s = valid_file();
       s[2] = 3;
       return s;
     },
     "header byte 2 (offset width) is 3"},
    {"Truncated",
     [] {
       auto s = valid_file();
       // Cuts the file inside the VARIABLE record, which starts at 65 and needs 27 bytes.
       s.resize(70);
       return s;
     },
     "runs past the end of the file"},
    {"TableOffsetBeyondEnd",
     [] {
       auto s = valid_file();
       // The offset field is little-endian, so byte 17 is its lowest and byte 20 its fourth: 5 *
       // 2^24 + 120 = 83886200, far past the 109 bytes of the file.
       s[17] = 'x';
       s[20] = 5;
       return s;
     },
     "lies outside the file"},
    {"NegativeTableOffset",
     [] {
       auto s = valid_file();
       // Eight 0xff bytes read as -1 when signed, and as a huge offset when unsigned; both lie
       // outside the file.
       for (int i = 17; i < 25; ++i) s[static_cast<std::size_t>(i)] = '\xff';
       return s;
     },
     "lies outside the file"},
    {"HugeCount", [] { return with_variable(I4, 25, std::int64_t{1} << 61); },
     "past the end of the file"},
    {"CountOverflow", [] { return with_variable(R8, 25, INT64_MAX); }, "past the end of the file"},
    {"NegativeCount", [] { return with_variable(I4, 25, -1); }, "holds offset 25 and count -1"},
    {"OffsetBeyondEnd", [] { return with_variable(I4, 1000, 2); }, "past the end of the file"},
    {"RecordShorterThanItsFields",
     [] {
       auto s = valid_file();
       // Lowest byte of the CD record's length, 11 before. A length of 2 does not even cover the
       // length and command fields.
       s[54] = 2;
       return s;
     },
     "less than its 9 header bytes"},
    {"VariableShorterThanItsFields",
     [] {
       LsdaBytes b;
       const std::size_t first = b.table_offset_record();
       b.patch(first, static_cast<std::int64_t>(b.begin_table()), 8);
       b.field(12, 8);
       b.field(4, 1);
       // Three bytes remain after length and command, while type, offset and count alone need 1 +
       // 8 + 8 = 17.
       b.field(0, 3);  // VARIABLE of 12 bytes
       b.end_table();
       return b.bytes;
     },
     "fewer than the 17 of its fields"},
    {"PathNotUtf8",
     [] {
       LsdaBytes b;
       const std::size_t first = b.table_offset_record();
       b.patch(first, static_cast<std::int64_t>(b.begin_table()), 8);
       // The bytes 0xff and 0xfe occur nowhere in valid UTF-8.
       b.cd("/\xff\xfe");
       b.end_table();
       return b.bytes;
     },
     "is not valid UTF-8"},
    {"ChainReturnsToFirstTable",
     [] {
       LsdaBytes b;
       const std::size_t first = b.table_offset_record();
       const auto x = b.data("x", I4, b.i4({1}));
       const auto t = b.begin_table();
       b.patch(first, static_cast<std::int64_t>(t), 8);
       b.cd("/a");
       b.variable("x", I4, static_cast<std::int64_t>(x), 1);
       // The table names itself as the next one. Reading has to notice the loop and stop; the
       // empty message says that the file opens.
       b.end_table(static_cast<std::int64_t>(t));
       return b.bytes;
     },
     ""},
    {"FirstRecordNotTableOffset",
     [] {
       auto s = valid_file();
       // Byte 16 is the command of the first record, whose length field fills 8 to 15.
       s[16] = 2;
       return s;
     },
     "expected command 7, found 2 at offset 8 of "},
    {"ChainToNonTable",
     [] {
       auto s = valid_file();
       // Points the first table offset at the DATA record, so a command 3 stands where a table
       // should begin.
       s[17] = 25;
       return s;
     },
     "expected command 5, found 3 at offset 25 of "},
};

void PrintTo(const CorruptCase& c, std::ostream* os) { *os << c.name; }

class CorruptTest : public testing::TestWithParam<CorruptCase> {};

TEST_P(CorruptTest, FailsClearlyOrOpens) {
  const CorruptCase& c = GetParam();
  TempDir dir;
  const std::string path = dir.file("bad.binout");
  test::write_file(path, c.make());
  if (std::string(c.message).empty()) {
    EXPECT_NO_THROW(Lsda{path});
    return;
  }
  try {
    Lsda in(path);
    FAIL() << "opened";
  } catch (const Error& e) {
    // Compares a part of the message, since the rest holds offsets and sizes; the path is required
    // separately.
    EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
  }
}

INSTANTIATE_TEST_SUITE_P(Files, CorruptTest, testing::ValuesIn(kCorrupt),
                         [](const auto& info) { return std::string(info.param.name); });

// Each DATA record is checked against its symbol before its values are used,
// by plain reads and by the gathering reads over states alike.
TEST(LsdaFormat, DataRecordMustMatchItsSymbol) {
  // valid_file(): the DATA record of /a/x at 25: length 25..32, command 33,
  // type 34, name length 35, name 36, values 37..44.
  const struct {
    // One byte is changed per case. A name length of 2 at byte 35 takes in the first value byte as
    // well, so the name reported still begins with x.
    std::size_t at;
    char value;
    const char* message;
  } cases[] = {
      {33, 4, "expected command 3, found 4 at offset 25 of "},
      {25, 19, "DATA record of x at offset 25 has length 19; its symbol gives 20"},
      {34, 4, "DATA record of x at offset 25 has type code 4; its symbol gives 3"},
      {35, 2, "DATA record of x at offset 25 holds the name x"},
      {36, 'y', "DATA record of x at offset 25 holds the name y"},
  };
  TempDir dir;
  for (const auto& c : cases) {
    std::string bytes = valid_file();
    bytes[c.at] = c.value;
    test::write_file(dir.file("f"), bytes);
    // Opening succeeds in each case, because the table is intact; the mismatch comes out when
    // values are read.
    Lsda in(dir.file("f"));
    const Symbol* x = in.get("/a")->get_variable("x");
    ASSERT_NE(x, nullptr);
    try {
      (void)x->read();
      FAIL() << c.message;
    } catch (const LsdaError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
    // Reading part of the values must be refused just like reading the whole.
    EXPECT_THROW((void)x->read(1, 2), LsdaError);
    BlockReader block(in.planner());
    std::int64_t values[2];
    block.add(x, values);
    // The gathering read reports the mismatch from load(), after add() has accepted the symbol.
    EXPECT_THROW(block.load(), LsdaError) << c.message;
  }
  test::write_file(dir.file("f"), valid_file());
  // The range is half-open, so 1 to 2 is the second value alone. The temporary Lsda lives until
  // the end of the full expression, long enough for the symbol taken from it.
  EXPECT_EQ(std::get<Int64s>(Lsda(dir.file("f")).get("/a")->get_variable("x")->read(1, 2)),
            Int64s{2});
}

TEST(LsdaFormat, InvalidTypeCodeFailsTheRead) {
  TempDir dir;
  for (const std::int64_t type : {12, -3, 0}) {
    test::write_file(dir.file("f"), with_variable(type, 25, 2));
    // A bad type code does not stop the file from opening or the symbol from being found; it fails
    // the read.
    Lsda in(dir.file("f"));
    const Symbol* x = in.get("/a")->get_variable("x");
    ASSERT_NE(x, nullptr);
    EXPECT_THROW(x->read(), LsdaError);
  }
}

TEST(LsdaFormat, DirectoryAndNonFileAreRefused) {
  TempDir dir;
  // A path that exists but is no regular file and a path that does not exist give different error
  // types.
  EXPECT_THROW(Lsda{dir.path().string()}, IOError);
  EXPECT_THROW(Lsda{dir.file("missing")}, FileNotFoundError);
}

}  // namespace
}  // namespace sm::lsda
