// Path-style reads of a binout: listings, metadata, state gathering in time order.
#include "binout/binout.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <variant>

#include "base/errors.h"
#include "binout/lsda.h"
#include "binout/lsda_error.h"
#include "tests/binout/lsda_bytes.h"
#include "tests/temp_dir.h"

namespace sm {
namespace {

using lsda::Int64s;
using lsda::Names;
using lsda::Reals;
using test::TempDir;

struct State {
  std::string dir;
  std::optional<double> time;
  std::vector<double> x;
};

// A nodout of the given states (in writing order) with ids 10, 20, ...
void write_nodout(const std::string& path, const std::vector<State>& states, std::size_t nodes) {
  lsda::Lsda out(path, "w");
  out.cd("/nodout/metadata");
  std::vector<std::int64_t> ids;
  for (std::size_t i = 0; i < nodes; ++i) ids.push_back(10 * static_cast<std::int64_t>(i + 1));
  out.write("ids", lsda::I4, std::span<const std::int64_t>(ids));
  out.write("title", lsda::I1, std::string_view("sled\0 ", 6));
  for (const State& s : states) {
    out.cd("/nodout/" + s.dir);
    if (s.time) out.write("time", lsda::R8, std::span<const double>(&*s.time, 1));
    out.write("x_coordinate", lsda::R4, std::span<const double>(s.x));
  }
}

const Array& array(const ReadResult& r) { return std::get<Array>(r); }

TEST(Binout, NoMatchIsAnIoError) {
  TempDir dir;
  try {
    Binout b(dir.file("job.binout*"));
    FAIL();
  } catch (const IOError& e) {
    EXPECT_STREQ(e.what(), "No file was found.");
  }
}

TEST(Binout, ListingsMetadataAndMissingNames) {
  TempDir dir;
  write_nodout(dir.file("job.binout"), {{"d000001", 0.0, {1, 2}}}, 2);
  const Binout b(dir.file("job.binout*"));
  EXPECT_EQ(std::get<Names>(b.read()), (Names{"nodout"}));
  // Every variable of the metadata and the states once; their order is not fixed.
  Names names = std::get<Names>(b.read({"nodout"}));
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (Names{"ids", "time", "title", "x_coordinate"}));
  EXPECT_EQ(std::get<Int64s>(array(b.read({"nodout", "ids"})).data), (Int64s{10, 20}));
  // Nothing trimmed, a zero included.
  EXPECT_EQ(std::get<std::string>(b.read({"nodout", "title"})), std::string("sled\0 ", 6));
  EXPECT_EQ(array(b.read({"nodout", "nothing"})).size(), 0u);
  EXPECT_EQ(array(b.read({"elout"})).size(), 0u);  // looked for as a variable of the states
  EXPECT_EQ(array(b.read({"nodout", "metadata", "ids"})).size(), 0u);
  try {
    b.read({"elout", "time"});
    FAIL();
  } catch (const ValueError& e) {
    EXPECT_STREQ(e.what(), "Cannot find: elout");
  }
}

TEST(Binout, StatesComeInTimeOrderAcrossSplitFiles) {
  TempDir dir;
  // Written out of time order, split over two numbered files and a continuation.
  write_nodout(dir.file("job.binout0000"), {{"d000003", 0.3, {3, 30}}, {"d000001", 0.1, {1, 10}}},
               2);
  {
    lsda::Lsda out(dir.file("job.binout0001"), "w");
    out.cd("/nodout/d000002");
    const double t[] = {0.2};
    const double x[] = {2, 20};
    out.write("time", lsda::R8, std::span<const double>(t));
    out.write("x_coordinate", lsda::R4, std::span<const double>(x));
    out.nextfile();
    out.cd("/nodout/d000004");
    const double t4[] = {0.4};
    const double x4[] = {4, 40};
    out.write("time", lsda::R8, std::span<const double>(t4));
    out.write("x_coordinate", lsda::R4, std::span<const double>(x4));
  }
  test::write_file(dir.file("other.binout"), "not read");
  const Binout b(dir.file("job.binout*"));
  EXPECT_EQ(b.filelist().size(), 3u);  // the pattern also matches the continuation
  EXPECT_EQ(b.lsda().files().size(), 3u);
  EXPECT_EQ(std::get<Reals>(array(b.read({"nodout", "time"})).data), (Reals{0.1, 0.2, 0.3, 0.4}));
  const Array x = array(b.read({"nodout", "x_coordinate"}));
  EXPECT_EQ(x.shape, (std::vector<std::size_t>{4, 2}));
  EXPECT_EQ(std::get<Reals>(x.data), (Reals{1, 10, 2, 20, 3, 30, 4, 40}));
  // One pass for several variables gives the same arrays.
  const auto both = b.read_states({"nodout"}, {"time", "x_coordinate"});
  EXPECT_EQ(std::get<Reals>(both[1].data), std::get<Reals>(x.data));
}

// Opened for nodout alone, the other databases' variables are not in the
// tree (relative and absolute directory changes alike), and nodout reads as
// from the whole tree.
TEST(Binout, OnlyTheTopDirectoriesAskedFor) {
  TempDir dir;
  {
    lsda::Lsda out(dir.file("job.binout"), "w");
    const double t[] = {0.5}, x[] = {1, 2}, e[] = {7};
    const std::int64_t ids[] = {10, 20};
    out.cd("/nodout/metadata");
    out.write("ids", lsda::I4, std::span<const std::int64_t>(ids));
    for (const char* state : {"d000001", "d000002"}) {
      out.cd(std::string("/glstat/") + state);
      out.write("time", lsda::R8, std::span<const double>(t));
      out.write("kinetic_energy", lsda::R4, std::span<const double>(e));
      out.cd("../../nodout/" + std::string(state));  // back by a relative path
      out.write("time", lsda::R8, std::span<const double>(t));
      out.write("x_coordinate", lsda::R4, std::span<const double>(x));
      out.write("x_velocity", lsda::R4, std::span<const double>(x));
      out.cd("/matsum/" + std::string(state));
      out.write("time", lsda::R8, std::span<const double>(t));
    }
  }
  const Binout all(std::vector<std::string>{dir.file("job.binout")});
  const Binout nodout(std::vector<std::string>{dir.file("job.binout")}, {"nodout"});
  const Binout coordinates(std::vector<std::string>{dir.file("job.binout")}, {"nodout"},
                           {"ids", "time", "x_coordinate"});
  EXPECT_EQ(array(all.read({"glstat", "kinetic_energy"})).size(), 2u);
  EXPECT_EQ(array(nodout.read({"glstat", "kinetic_energy"})).size(), 0u);
  EXPECT_EQ(array(nodout.read({"matsum", "time"})).size(), 0u);
  // The states of the directories left out are not even made.
  EXPECT_EQ(all.lsda_root().get("/glstat")->children().size(), 2u);
  EXPECT_TRUE(nodout.lsda_root().get("/glstat")->children().empty());
  EXPECT_TRUE(nodout.lsda_root().get("/matsum")->children().empty());
  const auto whole = all.read_states({"nodout"}, {"time", "x_coordinate"});
  const auto part = nodout.read_states({"nodout"}, {"time", "x_coordinate"});
  EXPECT_EQ(std::get<Reals>(part[1].data), (Reals{1, 2, 1, 2}));
  EXPECT_EQ(std::get<Reals>(part[1].data), std::get<Reals>(whole[1].data));
  EXPECT_EQ(std::get<Int64s>(array(nodout.read({"nodout", "ids"})).data), (Int64s{10, 20}));
  // Of the variables named, the same; of the others, nothing.
  EXPECT_EQ(std::get<Reals>(coordinates.read_states({"nodout"}, {"time", "x_coordinate"})[1].data),
            std::get<Reals>(whole[1].data));
  EXPECT_EQ(std::get<Int64s>(array(coordinates.read({"nodout", "ids"})).data), (Int64s{10, 20}));
  EXPECT_EQ(nodout.read_states({"nodout"}, {"x_velocity"})[0].size(), 4u);
  EXPECT_EQ(coordinates.read_states({"nodout"}, {"x_velocity"})[0].size(), 0u);
}

TEST(Binout, ColumnsReadAreThoseOfTheWholeRows) {
  TempDir dir;
  // Out of time order, so that the selected rows are sorted too.
  write_nodout(dir.file("job.binout"),
               {{"d000002", 0.2, {5, 6, 7, 8}}, {"d000001", 0.1, {1, 2, 3, 4}}}, 4);
  const Binout b(dir.file("job.binout*"));
  const std::vector<std::size_t> columns = {3, 0, 0};
  const auto some = b.read_states({"nodout"}, {"time", "x_coordinate"}, &columns);
  EXPECT_EQ(std::get<Reals>(some[0].data), (Reals{0.1, 0.2}));  // one value per state: whole
  EXPECT_EQ(some[1].shape, (std::vector<std::size_t>{2, 3}));
  EXPECT_EQ(some[1].stored_columns, 4u);
  EXPECT_EQ(std::get<Reals>(some[1].data), (Reals{4, 1, 1, 8, 5, 5}));
  const std::vector<std::size_t> none;
  EXPECT_EQ(b.read_states({"nodout"}, {"x_coordinate"}, &none)[0].shape,
            (std::vector<std::size_t>{2, 0}));
  const std::vector<std::size_t> past = {4};
  try {
    b.read_states({"nodout"}, {"x_coordinate"}, &past);
    FAIL();
  } catch (const ValueError& e) {
    EXPECT_STREQ(e.what(), "Cannot read column 4 of x_coordinate: states hold 4 values");
  }
}

// Rows far larger than the cache are written past it; every value must
// still land in its place, with odd row lengths that leave rows unaligned.
TEST(Binout, LargeGatherHoldsEveryValue) {
  TempDir dir;
  const std::size_t nodes = 3601;
  std::vector<State> states;
  for (int s = 0; s < 300; ++s) {
    State state{fmt::format("d{:06}", 300 - s), 0.01 * (300 - s), {}};
    for (std::size_t i = 0; i < nodes; ++i)
      state.x.push_back(static_cast<double>(300 - s) * 8192 + static_cast<double>(i) * 0.25);
    states.push_back(std::move(state));
  }
  write_nodout(dir.file("job.binout"), states, nodes);
  const Binout b(dir.file("job.binout*"));
  const Array x = b.read_states({"nodout"}, {"x_coordinate"})[0];
  const auto& values = std::get<Reals>(x.data);
  ASSERT_EQ(values.size(), 300 * nodes);
  std::size_t wrong = 0;
  for (std::size_t s = 0; s < 300; ++s) {
    for (std::size_t i = 0; i < nodes; ++i) {
      const double want = static_cast<double>(s + 1) * 8192 + static_cast<double>(i) * 0.25;
      wrong += values[s * nodes + i] != want;
    }
  }
  EXPECT_EQ(wrong, 0u);
}

TEST(Binout, FileCutAfterOpeningFailsTheRead) {
  TempDir dir;
  std::vector<State> states;
  for (int s = 0; s < 50; ++s) {
    states.push_back({fmt::format("d{:06}", s + 1), 0.1 * s, std::vector<double>(100, s)});
  }
  write_nodout(dir.file("job.binout"), states, 100);
  const Binout b(dir.file("job.binout*"));
  std::filesystem::resize_file(dir.file("job.binout"),
                               std::filesystem::file_size(dir.file("job.binout")) / 2);
  EXPECT_THROW(b.read_states({"nodout"}, {"time", "x_coordinate"}), LsdaError);
  // Asking the system for bytes past the end is harmless; the read reports it.
  EXPECT_NO_THROW(b.prefetch_states({"nodout"}, {"x_coordinate"}));
  EXPECT_THROW(b.prefetch_states({"elout"}, {"x_coordinate"}), ValueError);
}

TEST(Binout, StateWithoutTimeLeavesGatheringOrder) {
  TempDir dir;
  write_nodout(dir.file("job.binout"),
               {{"d0", 0.5, {5}}, {"d1", std::nullopt, {1}}, {"d2", 0.0, {0}}}, 1);
  const Binout b(dir.file("job.binout"));
  // A single node: one value per state, one-dimensional.
  const Array x = array(b.read({"nodout", "x_coordinate"}));
  EXPECT_EQ(x.shape, (std::vector<std::size_t>{3}));
  EXPECT_EQ(std::get<Reals>(x.data), (Reals{5, 1, 0}));
  EXPECT_EQ(std::get<Reals>(array(b.read({"nodout", "time"})).data), (Reals{0.0, 0.5}));
}

TEST(Binout, RaggedStatesFailToStack) {
  TempDir dir;
  write_nodout(dir.file("job.binout"), {{"d1", 0.1, {1, 2}}, {"d2", 0.2, {1, 2, 3}}}, 2);
  const Binout b(dir.file("job.binout"));
  EXPECT_THROW(b.read({"nodout", "x_coordinate"}), ValueError);
  write_nodout(dir.file("mixed.binout"), {{"d1", 0.1, {1}}, {"d2", 0.2, {1, 2}}}, 2);
  EXPECT_THROW(Binout(dir.file("mixed.binout")).read({"nodout", "x_coordinate"}), ValueError);
}

TEST(Binout, SameStateInTwoFilesCountsOnceWithTheLaterValues) {
  TempDir dir;
  write_nodout(dir.file("job.binout0000"), {{"d1", 0.1, {1}}}, 1);
  write_nodout(dir.file("job.binout0001"), {{"d1", 0.1, {5}}}, 1);
  const Binout b(dir.file("job.binout*"));
  EXPECT_EQ(std::get<Reals>(array(b.read({"nodout", "x_coordinate"})).data), (Reals{5}));
}

TEST(Binout, NanTimesSortLastWithoutUndefinedBehaviour) {
  TempDir dir;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  write_nodout(dir.file("job.binout"), {{"a", nan, {9}}, {"b", 0.5, {5}}, {"c", 0.1, {1}}}, 1);
  const Binout b(dir.file("job.binout"));
  const Reals x = std::get<Reals>(array(b.read({"nodout", "x_coordinate"})).data);
  EXPECT_EQ(x, (Reals{1, 5, 9}));
}

// A small file whose symbol table points the states of a variable at data
// records they share (one record for all, or records nested inside each
// other) is refused before the arrays are allocated: what they would hold
// is bounded by the bytes the file has.
std::string shared_record_binout(int states, std::int64_t values, bool nested) {
  test::LsdaBytes b;
  const std::size_t first = b.table_offset_record();
  std::vector<std::size_t> offsets;
  if (!nested) {
    offsets.push_back(
        b.data("x_coordinate", lsda::R8, std::string(static_cast<std::size_t>(values) * 8, '\0')));
  } else {
    // Each record's values begin with the next record, a value shorter.
    std::string inner;
    for (std::int64_t k = states - 1; k >= 0; --k) {
      test::LsdaBytes r;
      const std::size_t count = static_cast<std::size_t>(values - 3 * k);
      inner.resize(std::max(inner.size(), count * 8), '\0');
      r.data("x_coordinate", lsda::R8, inner.substr(0, count * 8));
      inner = r.bytes.substr(8);  // the record without the file header
    }
    const std::size_t at = b.pos();
    b.bytes += inner;
    for (int k = 0; k < states; ++k) offsets.push_back(at + 23 * static_cast<std::size_t>(k));
  }
  b.patch(first, static_cast<std::int64_t>(b.begin_table()), 8);
  for (int s = 0; s < states; ++s) {
    b.cd(fmt::format("/nodout/d{:06}", s + 1));
    const std::size_t k = nested ? static_cast<std::size_t>(s) : 0;
    b.variable("x_coordinate", lsda::R8, static_cast<std::int64_t>(offsets[k]),
               nested ? values - 3 * s : values);
  }
  b.end_table();
  return b.bytes;
}

TEST(Binout, StatesSharingDataRecordsAreRefusedBeforeAllocating) {
  TempDir dir;
  const struct {
    bool nested;
    const char* message;
  } cases[] = {{false, "two states of x_coordinate point at the same data record at offset 25"},
               {true, "the states of x_coordinate point at more data"}};
  for (const auto& c : cases) {
    // 3000 states of 10000 values: 240 MB from a file of 80 kB.
    const std::string path = dir.file(c.nested ? "nested" : "shared");
    test::write_file(path, shared_record_binout(c.nested ? 3 : 3000, 10000, c.nested));
    const Binout binout(path);
    try {
      (void)binout.read({"nodout", "x_coordinate"});
      ADD_FAILURE() << path;
    } catch (const LsdaError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
      EXPECT_EQ(std::string(e.what()).rfind(path + ": ", 0), 0u) << e.what();
    }
  }
  // Each its own record: read as before.
  test::LsdaBytes b;
  const std::size_t first = b.table_offset_record();
  const std::size_t x1 = b.data("x_coordinate", lsda::R8, std::string(16, '\0'));
  const std::size_t x2 = b.data("x_coordinate", lsda::R8, std::string(16, '\0'));
  b.patch(first, static_cast<std::int64_t>(b.begin_table()), 8);
  b.cd("/nodout/d000001");
  b.variable("x_coordinate", lsda::R8, static_cast<std::int64_t>(x1), 2);
  b.cd("/nodout/d000002");
  b.variable("x_coordinate", lsda::R8, static_cast<std::int64_t>(x2), 2);
  b.end_table();
  test::write_file(dir.file("own"), b.bytes);
  const ReadResult read = Binout(dir.file("own")).read({"nodout", "x_coordinate"});
  EXPECT_EQ(std::get<Array>(read).shape, (std::vector<std::size_t>{2, 2}));
  // The crafted file kept among the fuzz regression inputs is this one, smaller.
  if (const char* keep = std::getenv("SUBMARINING_WRITE_REGRESSION"))
    test::write_file(keep, shared_record_binout(600, 5000, false));
}

}  // namespace
}  // namespace sm
