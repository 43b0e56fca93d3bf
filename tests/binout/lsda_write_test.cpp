// The writing side: records it writes, tables, continuation files, refusals.
#include <gtest/gtest.h>

#include <variant>

#include "base/errors.h"
#include "binout/byte_order.h"
#include "binout/lsda.h"
#include "tests/temp_dir.h"

namespace sm::lsda {
namespace {

using test::TempDir;

// Writes small files through Lsda and checks them from two sides: the raw bytes, and what a second
// Lsda finds when it opens the same path. Tests that read back let the writer go out of scope
// first, because closing it completes the file. This helper loads eight little-endian bytes at an
// offset, so that record lengths and table offsets can be followed by hand; the string must hold
// at least at + 8 bytes.
std::int64_t le64(const std::string& s, std::size_t at) {
  return load_int(reinterpret_cast<const unsigned char*>(s.data() + at), 8, false);
}

// Without a current directory the full path is expected. One level up is written with its trailing
// slash, and from /ab/c to /ab/d the full path is kept.
TEST(LsdaWrite, ShortestDirectoryChange) {
  const struct {
    std::optional<std::string> from;
    std::string to, expected;
  } cases[] = {
      {std::nullopt, "/nodout/s1", "/nodout/s1"},
      {"/nodout/s1", "/nodout/s2", "../s2"},
      {"/nodout", "/nodout/s1", "s1"},
      {"/ab/c", "/ab/d", "/ab/d"},
      {"/a", "/b", "/b"},
      {"/nodout/s1", "/nodout", "../"},
  };
  for (const auto& c : cases) EXPECT_EQ(min_cd(c.from, c.to), c.expected) << c.to;
}

TEST(LsdaWrite, OneCdForTwoWritesIntoOneDirectoryAndTablesChain) {
  TempDir dir;
  const std::string path = dir.file("f");
  {
    Lsda out(path, "w+");
    out.cd("/a");
    const std::int64_t v[] = {1};
    out.write("x", I4, std::span<const std::int64_t>(v));
    out.write("y", I4, std::span<const std::int64_t>(v));
    out.flush();
    const std::uint64_t after_first = out.filesize();
    out.flush();  // nothing new: no table
    EXPECT_EQ(out.filesize(), after_first);
    // Lands after the first table, so closing the file has to add a second one, which gives the
    // chain followed below.
    out.write("z", I4, std::span<const std::int64_t>(v));
  }
  const std::string s = test::read_file(path);
  // header, table offset record, CD /a, DATA x, DATA y (no CD between them)
  EXPECT_EQ(s[25 + 8], 2);  // CD command
  // The CD record takes 8 length bytes, a command byte and the two characters of /a, so x starts
  // at 25 + 11 = 36. Two DATA records of 16 bytes then put y at 52 and the table at 68.
  EXPECT_EQ(s[36 + 8], 3);  // DATA x, 16 bytes
  EXPECT_EQ(s[52 + 8], 3);  // DATA y right after
  const std::int64_t first = le64(s, 17);
  EXPECT_EQ(first, 68);
  EXPECT_EQ(s[static_cast<std::size_t>(first) + 8], 5);
  // The first table's next-table field points at the second table.
  const std::int64_t first_length = le64(s, static_cast<std::size_t>(first));
  // A table's length counts its next-table field, which is the last eight bytes.
  const std::int64_t second = le64(s, static_cast<std::size_t>(first + first_length - 8));
  EXPECT_GT(second, first);
  EXPECT_EQ(s[static_cast<std::size_t>(second) + 8], 5);
  Lsda in(path);
  EXPECT_EQ(in.get("/a")->children().size(), 3u);
}

TEST(LsdaWrite, NextfileNames) {
  TempDir dir;
  Lsda out(dir.file("run.bin"), "w");
  EXPECT_EQ(out.nextfile(), 1);
  EXPECT_EQ(out.files().back()->name(), dir.file("run.bin%001"));
  // The second number replaces the first: run.bin%002, not run.bin%001%002.
  EXPECT_EQ(out.nextfile(), 2);
  EXPECT_EQ(out.files().back()->name(), dir.file("run.bin%002"));
}

TEST(LsdaWrite, PercentInFolderNameIsNotASequenceNumber) {
  TempDir dir;
  std::filesystem::create_directory(dir.path() / "50%");
  Lsda out(dir.file("50%/run.bin"), "w");
  EXPECT_EQ(out.nextfile(), 1);
  EXPECT_EQ(out.files().back()->name(), dir.file("50%/run.bin%001"));
}

TEST(LsdaWrite, ModeWForgetsWrittenTreeAndRecreatesIt) {
  TempDir dir;
  {
    Lsda out(dir.file("f"), "w");
    out.cd("/a/b");
    const std::int64_t v[] = {1};
    out.write("x", I4, std::span<const std::int64_t>(v));
    out.cd("/c");
    out.write("y", I4, std::span<const std::int64_t>(v));
    out.flush();
    // In mode "w" a flush drops the directories already written; what is left is the current path,
    // so /a/b has to be built again below.
    EXPECT_EQ(out.root().children().size(), 1u);  // only the path to /c
    EXPECT_EQ(out.get("/a"), nullptr);
    out.cd("/a/b");
    out.write("w", I4, std::span<const std::int64_t>(v));
  }
  Lsda in(dir.file("f"));
  EXPECT_EQ(in.get("/a/b")->children().size(), 2u);
}

TEST(LsdaWrite, RefusesWhatDoesNotFitAndWritesNothing) {
  TempDir dir;
  Lsda out(dir.file("f"), "w");
  out.cd("/a");
  const std::uint64_t before = out.filesize();
  // 300 is beyond the 127 of a signed byte but fits I4, so the long-name case further down fails
  // for its name alone.
  const std::int64_t big[] = {300};
  EXPECT_THROW(out.write("x", I1, std::span<const std::int64_t>(big)), ValueError);
  const std::int64_t negative[] = {-1};
  EXPECT_THROW(out.write("x", U4, std::span<const std::int64_t>(negative)), ValueError);
  const double huge[] = {1e300};
  EXPECT_THROW(out.write("x", R4, std::span<const double>(huge)), ValueError);
  EXPECT_THROW(out.write(std::string(128, 'n'), I4, std::span<const std::int64_t>(big)),
               ValueError);
  EXPECT_EQ(out.filesize(), before);
  EXPECT_NO_THROW(out.write(std::string(127, 'n'), I4, std::span<const std::int64_t>(big)));
}

TEST(LsdaWrite, ReadModeWritesNothing) {
  TempDir dir;
  { Lsda out(dir.file("f"), "w"); }
  Lsda in(dir.file("f"));
  const std::int64_t v[] = {1};
  // A write in read mode is turned down by its return value, without an exception.
  EXPECT_EQ(in.write("x", I4, std::span<const std::int64_t>(v)), nullptr);
  EXPECT_EQ(in.nextfile(), std::nullopt);
  EXPECT_EQ(in.filesize(), 0u);
}

TEST(LsdaWrite, AppendModeExtendsTheLastFile) {
  TempDir dir;
  const std::int64_t v[] = {4};
  {
    Lsda out(dir.file("f"), "w");
    out.cd("/a");
    out.write("x", I4, std::span<const std::int64_t>(v));
  }
  {
    Lsda more(dir.file("f"), "r+");
    EXPECT_NE(more.get("/a"), nullptr);
    more.cd("/a");
    more.write("y", I4, std::span<const std::int64_t>(v));
    // Read through the writing object itself, before anything is closed.
    EXPECT_EQ(std::get<Int64s>(more.get("/a")->get_variable("y")->read()), (Int64s{4}));
  }
  Lsda in(dir.file("f"));
  EXPECT_EQ(std::get<Int64s>(in.get("/a")->get_variable("y")->read()), (Int64s{4}));
  EXPECT_EQ(std::get<Int64s>(in.get("/a")->get_variable("x")->read()), (Int64s{4}));
}

}  // namespace
}  // namespace sm::lsda
