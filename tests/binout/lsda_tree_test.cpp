// The merged tree: continuations, redefinitions, cd and get, ranges, links, reals.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <variant>

#include "base/errors.h"
#include "binout/lsda.h"
#include "tests/temp_dir.h"

namespace sm::lsda {
namespace {

using test::TempDir;

void write_ints(Lsda& out, std::string_view name, std::initializer_list<std::int64_t> v,
                int type = I4) {
  out.write(name, type, std::span<const std::int64_t>(v.begin(), v.size()));
}

// std::get throws if the values came back as another type, so this also checks that they are
// signed integers.
Int64s ints(const Symbol* s) { return std::get<Int64s>(s->read()); }

// Each named file brings its own "%NN" continuations and no other file's.
TEST(LsdaTree, ContinuationsOfSeveralNamesInOneDirectory) {
  TempDir dir;
  std::filesystem::create_directory(dir.path() / "other");
  // "a%1" has too few digits to count as a continuation, "ab%01" belongs to another name, "c%01"
  // has no base that is asked for, and "other/a%01" lies in another folder. "a%02%01" counts for
  // "a", and "x%y" is a base name despite its percent sign.
  for (const char* f :
       {"a", "a%01", "a%02%01", "a%1", "ab%01", "b", "b%17", "c%01", "x%y%03", "x%y", "other/a%01"})
    std::ofstream(dir.file(f)).put('\0');
  // "a" is given twice but comes back once, and the result is sorted by name rather than kept in
  // the order given.
  const std::vector<std::string> found =
      Lsda::with_continuations({dir.file("b"), dir.file("a"), dir.file("x%y"), dir.file("a")});
  std::vector<std::string> names;
  // Drops the folder and the separator after it.
  for (const std::string& f : found) names.push_back(f.substr(dir.path().string().size() + 1));
  EXPECT_EQ(names,
            (std::vector<std::string>{"a", "a%01", "a%02%01", "b", "b%17", "x%y", "x%y%03"}));
}

TEST(LsdaTree, ContinuationRedefinesAndSortsAfterItsBase) {
  TempDir dir;
  {
    Lsda out(dir.file("run.bin"), "w");
    out.cd("/a");
    write_ints(out, "x", {1});
    write_ints(out, "y", {7});
    // Goes on in run.bin%001, so x is defined in both files but y in the first alone.
    out.nextfile();
    out.cd("/a");
    write_ints(out, "x", {2, 3});
    out.cd("/b");
    write_ints(out, "z", {9});
  }
  // Named once directly and once as the continuation of the base name: read once.
  Lsda in(
      std::vector<std::string>{dir.file("run.bin%001"), dir.file("run.bin"), dir.file("run.bin")});
  // Three names lead to two files, and the continuation comes second although it was given first;
  // its x can then replace the older one.
  ASSERT_EQ(in.files().size(), 2u);
  EXPECT_EQ(in.files()[1]->name(), dir.file("run.bin%001"));
  const Symbol* a = in.get("/a");
  EXPECT_EQ(ints(a->get_variable("x")), (Int64s{2, 3}));
  // A redefined symbol points to the file that holds its newest values.
  EXPECT_EQ(a->get_variable("x")->file, in.files()[1].get());
  // Merging goes by variable: the second file also has /a, but its lack of y does not remove the
  // first file's y.
  EXPECT_EQ(ints(a->get_variable("y")), (Int64s{7}));
  // x keeps its first place among the entries.
  ASSERT_EQ(a->children().size(), 2u);
  EXPECT_EQ(a->children()[0]->name, "x");
  EXPECT_EQ(in.root().children()[1]->name, "b");
}

TEST(LsdaTree, LaterTableOfSameFileRedefines) {
  TempDir dir;
  {
    Lsda out(dir.file("f"), "w+");
    out.cd("/a");
    write_ints(out, "x", {1});
    out.flush();
    // The flush ended the first table, so this x goes into a second one. The current directory is
    // still /a, with no new cd().
    write_ints(out, "x", {5, 6});
  }
  Lsda in(dir.file("f"));
  EXPECT_EQ(ints(in.get("/a")->get_variable("x")), (Int64s{5, 6}));
}

TEST(LsdaTree, CdAndGet) {
  TempDir dir;
  {
    Lsda out(dir.file("f"), "w+");
    out.cd("/a/b");
    write_ints(out, "v", {1});
    out.cd("/a");
    write_ints(out, "x", {2});
  }
  Lsda in(dir.file("f"));
  // These calls depend on their order, since cd() moves the current directory and the next
  // relative path starts there.
  EXPECT_EQ(in.cd(".."), &in.root());  // stays at the root
  EXPECT_EQ(in.cd("/a/b/")->path(), "/a/b");
  EXPECT_EQ(in.cd("..")->path(), "/a");
  EXPECT_EQ(in.cd("missing")->path(), "/a");  // mode "r" never creates
  // A second argument of 1 creates the directory even in a file opened for reading; it appears in
  // the names read at the end.
  EXPECT_EQ(in.cd("missing", 1)->path(), "/a/missing");
  const Symbol* b = in.get("/a/b");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->get("/a/b"), b);
  // An absolute path starts from the root, even when asked of a variable.
  EXPECT_EQ(b->get_variable("v")->get("/a"), in.get("/a"));
  EXPECT_EQ(in.get("/a/x"), nullptr);  // x is a variable, not a directory
  EXPECT_NE(in.get("/a")->get_variable("x"), nullptr);
  EXPECT_EQ(in.get("/a")->get_variable("b"), nullptr);
  // Reading a directory gives its entries' names in sorted order: "missing" was added last but
  // stands before "x".
  EXPECT_EQ(std::get<Names>(in.get("/a")->read()), (Names{"b", "missing", "x"}));
}

TEST(LsdaTree, ReadRanges) {
  TempDir dir;
  {
    Lsda out(dir.file("f"), "w");
    out.cd("/a");
    write_ints(out, "v", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, I2);
  }
  Lsda in(dir.file("f"));
  const Symbol* v = in.get("/a")->get_variable("v");
  // Ranges exclude their end, and negative bounds count from the end of the 10 values: -3 means 7,
  // and 2 to -6 means 2 to 4. Bounds outside are cut to fit, so -30 becomes 0 and 20 becomes 10,
  // while a start of 12 gives nothing.
  const struct {
    std::int64_t start, end;
    Int64s expected;
  } cases[] = {
      {8, 20, {8, 9}},
      {-3, Symbol::kWholeEnd, {7, 8, 9}},
      {-30, Symbol::kWholeEnd, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {12, Symbol::kWholeEnd, {}},
      {2, -6, {2, 3}},
      {5, 5, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(std::get<Int64s>(v->read(c.start, c.end)), c.expected) << c.start << ".." << c.end;
  }
  // One I2 value, two bytes.
  EXPECT_EQ(v->read_raw(1, 2).data.size(), 2u);
}

TEST(LsdaTree, EveryTypeRoundTripsExactly) {
  TempDir dir;
  const std::int64_t i_values[] = {-128, 0, 127};
  // 2^64 - 1 does not fit in a signed 64-bit integer, so U8 is written and read through an
  // unsigned type.
  const std::uint64_t u8_values[] = {0, 18446744073709551615ull};
  const double r_values[] = {0.1, -1e300};
  {
    Lsda out(dir.file("f"), "w");
    out.cd("/t");
    out.write("i1", I1, std::span<const std::int64_t>(i_values));
    const std::int64_t i8[] = {INT64_MIN, INT64_MAX};
    out.write("i8", I8, std::span<const std::int64_t>(i8));
    const std::int64_t u[] = {0, 65535};
    out.write("u2", U2, std::span<const std::int64_t>(u));
    const std::int64_t u4[] = {4294967295};
    out.write("u4", U4, std::span<const std::int64_t>(u4));
    out.write("u8", U8, std::span<const std::uint64_t>(u8_values));
    // Writes 0.1 alone, as -1e300 lies outside the range of single precision.
    out.write("r4", R4, std::span<const double>(r_values, 1));
    out.write("r8", R8, std::span<const double>(r_values));
    out.write("link", LINK, std::string_view("r8"));
  }
  Lsda in(dir.file("f"));
  const Symbol* t = in.get("/t");
  EXPECT_EQ(ints(t->get_variable("i1")), (Int64s{-128, 0, 127}));
  EXPECT_EQ(ints(t->get_variable("i8")), (Int64s{INT64_MIN, INT64_MAX}));
  EXPECT_EQ(ints(t->get_variable("u2")), (Int64s{0, 65535}));
  EXPECT_EQ(ints(t->get_variable("u4")), (Int64s{4294967295}));
  EXPECT_EQ(std::get<UInt64s>(t->get_variable("u8")->read()),
            (UInt64s{0, 18446744073709551615ull}));
  // Single precision widened exactly: not the double nearest to 0.1.
  const Reals r4 = std::get<Reals>(t->get_variable("r4")->read());
  EXPECT_EQ(r4[0], static_cast<double>(0.1f));
  EXPECT_NE(r4[0], 0.1);
  // read() follows the link to the values of r8, while lread() returns the stored target name.
  EXPECT_EQ(std::get<Reals>(t->get_variable("link")->read()), (Reals{0.1, -1e300}));
  EXPECT_EQ(std::get<Bytes>(t->get_variable("link")->lread()).data, "r8");
}

TEST(LsdaTree, LinkToMissingVariableOrItselfFails) {
  TempDir dir;
  {
    Lsda out(dir.file("f"), "w");
    out.cd("/t");
    out.write("dangling", LINK, std::string_view("nothing"));
    // A link to itself has no values to reach, so following it must end in an error rather than go
    // on without end.
    out.write("self", LINK, std::string_view("self"));
  }
  Lsda in(dir.file("f"));
  EXPECT_THROW(in.get("/t")->get_variable("dangling")->read(), LookupError);
  EXPECT_THROW(in.get("/t")->get_variable("self")->read(), Error);
}

}  // namespace
}  // namespace sm::lsda
