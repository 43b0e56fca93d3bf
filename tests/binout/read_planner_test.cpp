// What the read planner asks of the system, seen through a stand-in for the
// system's reads: per storage kind, which windows and spans it asks for and
// reads, and how often, for the walk over a file's symbol tables and for a
// load of its states.
#include "binout/read_planner.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <set>

#include "binout/binout.h"
#include "binout/lsda.h"
#include "binout/system_reads.h"
#include "tests/temp_dir.h"

namespace sm::lsda {
namespace {

struct Call {
  enum Kind { Read, Cached, Ahead } kind;
  std::uint64_t pos, count;
};

// The system, seen: every call recorded, reads done for real; the storage
// and whether the files are in memory as the test says.
class SeenSystem final : public SystemReads {
 public:
  SeenSystem(Storage storage, bool in_memory) : storage_(storage), in_memory_(in_memory) {}
  ssize_t read(int fd, void* out, std::size_t count, std::uint64_t pos) override {
    note({Call::Read, pos, count});
    return ::pread(fd, out, count, static_cast<off_t>(pos));
  }
  ssize_t read_cached(int fd, void* out, std::size_t count, std::uint64_t pos) override {
    note({Call::Cached, pos, count});
    if (in_memory_) return ::pread(fd, out, count, static_cast<off_t>(pos));
    errno = EAGAIN;
    return -1;
  }
  void read_ahead(int, std::uint64_t pos, std::uint64_t count) override {
    note({Call::Ahead, pos, count});
  }
  Storage storage(int) override { return storage_; }
  bool batches() const override { return false; }

  std::vector<Call> calls() {
    const std::lock_guard lock(mutex_);
    return calls_;
  }
  void clear() {
    const std::lock_guard lock(mutex_);
    calls_.clear();
  }

 private:
  void note(const Call& c) {
    const std::lock_guard lock(mutex_);
    calls_.push_back(c);
  }
  Storage storage_;
  bool in_memory_;
  std::mutex mutex_;  // the share's read-ahead thread asks too
  std::vector<Call> calls_;
};

constexpr std::size_t kStates = 400, kNodes = 300;
constexpr std::size_t kTableEvery = 100;  // states between symbol tables, as solvers write them

// One file of nodout states: ids, then per state the time and x, y, z of
// every node; a symbol table after every kTableEvery states.
std::string write_states(const test::TempDir& dir) {
  const std::string path = dir.file("run.binout");
  Lsda out(path, "w");
  out.cd("/nodout/metadata");
  std::vector<std::int64_t> ids(kNodes);
  for (std::size_t k = 0; k < kNodes; ++k) ids[k] = static_cast<std::int64_t>(k + 1);
  out.write("ids", I8, std::span<const std::int64_t>(ids));
  std::vector<double> x(kNodes);
  for (std::size_t s = 0; s < kStates; ++s) {
    for (std::size_t k = 0; k < kNodes; ++k) x[k] = static_cast<double>(s * kNodes + k);
    out.cd("/nodout/d" + std::to_string(1000000 + s).substr(1));
    const double t = 0.1 * static_cast<double>(s);
    out.write("time", R8, std::span<const double>(&t, 1));
    for (const char* v : {"x_coordinate", "y_coordinate", "z_coordinate"})
      out.write(v, R8, std::span<const double>(x));
    if ((s + 1) % kTableEvery == 0) out.flush();
  }
  out.close();
  return path;
}

std::uint64_t file_size(const std::string& path) {
  return static_cast<std::uint64_t>(std::filesystem::file_size(path));
}

// What the walk over the symbol tables at open asks, then what a load of the
// first columns of every state asks (as a run's load reads them).
struct Seen {
  std::vector<Call> walk, load;
};
Seen open_and_load(const std::string& path, SeenSystem& system) {
  Seen seen;
  const Binout b({path}, {"nodout"},
                 {"ids", "time", "x_coordinate", "y_coordinate", "z_coordinate"});
  seen.walk = system.calls();
  system.clear();
  const std::vector<std::size_t> columns = {0, 1, 2, 7};
  const auto arrays =
      b.read_states({"nodout"}, {"time", "x_coordinate", "y_coordinate", "z_coordinate"}, &columns);
  EXPECT_EQ(arrays.size(), 4u);
  seen.load = system.calls();
  return seen;
}

std::size_t count(const std::vector<Call>& calls, Call::Kind kind) {
  return static_cast<std::size_t>(
      std::count_if(calls.begin(), calls.end(), [kind](const Call& c) { return c.kind == kind; }));
}

// A load's spans: each one read, in file order, none overlapping, none longer
// than the planner's limit (256 KiB, so that it stays in the cache).
std::vector<Call> spans_of(const std::vector<Call>& load) {
  std::vector<Call> spans;
  for (const Call& c : load) {
    if (c.kind == Call::Ahead) continue;
    // A span a probe read short is read whole after it: one span.
    if (!spans.empty() && spans.back().pos == c.pos) continue;
    spans.push_back(c);
  }
  for (std::size_t k = 0; k < spans.size(); ++k) {
    EXPECT_LE(spans[k].count, 256u * 1024) << k;
    if (k > 0) {
      EXPECT_GE(spans[k].pos, spans[k - 1].pos + spans[k - 1].count) << k;
    }
  }
  return spans;
}

// On a share every request costs a round trip: each window is asked for
// once and whole, at its multiple, before a read needs its bytes, at the
// walk over the tables and at the load alike; nothing is read that was not
// asked for first, and no read asks whether the bytes are in memory.
TEST(ReadPlanner, OnAShareWholeWindowsAreAskedForOnceAndAhead) {
  test::TempDir dir;
  const std::string path = write_states(dir);
  constexpr std::uint64_t kWindow = 128 * 1024;  // the smallest a system reads ahead
  SeenSystem system({true, kWindow}, false);
  const SystemReadsStandIn stand_in(system);
  const Seen seen = open_and_load(path, system);
  std::set<std::uint64_t> asked;
  for (const std::vector<Call>* calls : {&seen.walk, &seen.load}) {
    for (const Call& c : *calls) {
      if (c.kind == Call::Ahead) {
        EXPECT_EQ(c.pos % kWindow, 0u) << c.pos;
        EXPECT_EQ(c.count, kWindow) << c.pos;
        EXPECT_TRUE(asked.insert(c.pos).second) << "window " << c.pos << " asked twice";
        continue;
      }
      EXPECT_EQ(c.kind, Call::Read);
      for (std::uint64_t w = c.pos / kWindow * kWindow; w < c.pos + c.count; w += kWindow)
        EXPECT_TRUE(asked.count(w) != 0) << "read at " << c.pos << " before window " << w;
    }
  }
  ASSERT_FALSE(seen.walk.empty());
  EXPECT_EQ(seen.walk.front().kind, Call::Ahead);  // the header's window, before its bytes
  EXPECT_EQ(seen.walk.front().pos, 0u);
  // The header, every table in one read, and twice a read a local disk
  // does not make: the first table's begin record looked at before the walk
  // (its length gives the stride the next tables are asked for along), then
  // the first record again, since that look took the header's window.
  EXPECT_EQ(count(seen.walk, Call::Read), 3u + kStates / kTableEvery);
  EXPECT_LE(asked.size(), file_size(path) / kWindow + 1);
  EXPECT_EQ(count(seen.load, Call::Read), spans_of(seen.load).size());
}

// On a local disk a load reads each span in one call, and every 32nd span
// asks first what the system holds: when it would have to wait for the
// disk, the next spans are announced (up to 1024 ahead); files in memory are
// never announced, and the probed spans come from memory. The walk asks for
// the next table one stride ahead.
TEST(ReadPlanner, OnALocalDiskSpansAreReadAndAnnouncedWhenTheDiskIsBehind) {
  test::TempDir dir;
  const std::string path = write_states(dir);
  for (const bool in_memory : {false, true}) {
    SCOPED_TRACE(in_memory ? "in memory" : "on the disk");
    SeenSystem system({false, 128 * 1024}, in_memory);
    const SystemReadsStandIn stand_in(system);
    const Seen seen = open_and_load(path, system);
    // Each table's successor asked for once the stride is known (from the
    // second table on), the last's none.
    EXPECT_EQ(count(seen.walk, Call::Ahead), kStates / kTableEvery - 2);
    // The header's window holds the first record; every table in one read.
    EXPECT_EQ(count(seen.walk, Call::Read), 1u + kStates / kTableEvery);
    EXPECT_EQ(count(seen.walk, Call::Cached), 0u);
    const std::size_t spans = spans_of(seen.load).size();
    ASSERT_GT(spans, 4u);
    ASSERT_LT(spans, 32u);  // one probe, at the first span
    EXPECT_EQ(count(seen.load, Call::Cached), 1u);
    EXPECT_EQ(count(seen.load, Call::Ahead), in_memory ? 0u : spans - 1);
    EXPECT_EQ(count(seen.load, Call::Read), in_memory ? spans - 1 : spans);
    EXPECT_EQ(seen.load.front().kind, Call::Cached);
  }
}

}  // namespace
}  // namespace sm::lsda
