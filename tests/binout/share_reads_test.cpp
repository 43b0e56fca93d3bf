// Reading from shares: the merging of byte ranges into requests, the thread
// that asks for them ahead of the reader, and reads that give exactly what
// reads of a local disk give, errors included.
#include "binout/share_reads.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>

#include "binout/binout.h"
#include "binout/diskfile.h"
#include "binout/lsda.h"
#include "binout/lsda_error.h"
#include "tests/temp_dir.h"

namespace sm::lsda {
namespace {

// Two stand-ins for files: coalesce and the read-ahead only compare them.
const Diskfile* const kA = reinterpret_cast<const Diskfile*>(0x10);
const Diskfile* const kB = reinterpret_cast<const Diskfile*>(0x20);

std::string show(const std::vector<ByteRange>& ranges) {
  std::string out;
  for (const ByteRange& r : ranges)
    out += fmt::format("{}{}-{} ", r.file == kA ? "A" : "B", r.begin, r.end);
  return out;
}

TEST(Coalesce, MergesSmallHolesAndCutsAtRequestMultiples) {
  struct Case {
    const char* what;
    std::vector<ByteRange> ranges;
    std::uint64_t gap, request;
    const char* pieces;
  };
  const Case cases[] = {
      {"nothing", {}, 10, 100, ""},
      {"holes up to the gap are read along",
       {{kA, 0, 10}, {kA, 20, 30}, {kA, 40, 50}},
       10,
       100,
       "A0-50 "},
      {"a larger hole starts a new request", {{kA, 0, 10}, {kA, 21, 30}}, 10, 100, "A0-10 A21-30 "},
      {"overlapping and nested ranges",
       {{kA, 0, 50}, {kA, 10, 20}, {kA, 40, 60}},
       0,
       100,
       "A0-60 "},
      {"never across files", {{kA, 0, 10}, {kB, 10, 20}}, 100, 100, "A0-10 B10-20 "},
      {"cut at multiples of the request size",
       {{kA, 50, 260}},
       0,
       100,
       "A50-100 A100-200 A200-260 "},
      {"a merged range is cut too",
       {{kA, 90, 120}, {kA, 150, 210}},
       40,
       100,
       "A90-100 A100-200 A200-210 "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(show(coalesce(c.ranges, c.gap, c.request)), c.pieces) << c.what;
  }
}

// The pieces asked for, in order. A piece asked for again is not asked
// again, as the read planner has it: the thread and the reader may both ask.
class Watch {
 public:
  // True when it is the piece's first ask.
  bool ask(const ByteRange& p) {
    const std::lock_guard<std::mutex> lock(mutex_);
    for (const ByteRange& a : asked_) {
      if (a.file == p.file && a.begin == p.begin && a.end == p.end) return false;
    }
    asked_.push_back(p);
    return true;
  }
  std::vector<ByteRange> asked() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return asked_;
  }
  // Waits up to a few seconds for `n` asks; a slow machine must not fail it.
  std::vector<ByteRange> wait_for(std::size_t n) {
    for (int i = 0; i < 5000 && asked().size() < n; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return asked();
  }

 private:
  std::mutex mutex_;
  std::vector<ByteRange> asked_;
};

std::vector<ByteRange> ten_pieces() {
  std::vector<ByteRange> pieces;
  for (std::uint64_t k = 0; k < 5; ++k) pieces.push_back({kA, k * 100, k * 100 + 100});
  for (std::uint64_t k = 0; k < 5; ++k) pieces.push_back({kB, k * 100, k * 100 + 100});
  return pieces;
}

TEST(ShareReadAhead, AsksInOrderAndStaysWithinItsBudgetOfTheReader) {
  Watch watch;
  ShareReadAhead ahead(ten_pieces(), 300, [&](const ByteRange& p) { watch.ask(p); });
  // Three pieces fill the budget; the thread then waits for the reader.
  EXPECT_EQ(show(watch.wait_for(3)), "A0-100 A100-200 A200-300 ");
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(watch.asked().size(), 3u);
  ahead.reached(kA, 150, 160);  // the first piece is done
  EXPECT_EQ(watch.wait_for(4).size(), 4u);
  // The reader went on to B: what is left of A is never asked for, and the
  // budget counts from where the reader is.
  ahead.reached(kB, 0, 10);
  EXPECT_EQ(show(watch.wait_for(7)), "A0-100 A100-200 A200-300 A300-400 B0-100 B100-200 B200-300 ");
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(watch.asked().size(), 7u);
}

TEST(ShareReadAhead, PiecesTheReaderPassedAreNotAskedFor) {
  Watch watch;
  std::optional<ShareReadAhead> ahead;
  ahead.emplace(ten_pieces(), 100, [&](const ByteRange& p) { watch.ask(p); });
  watch.wait_for(1);
  ahead->reached(kB, 450, 460);  // the reader read A and most of B itself
  EXPECT_EQ(show(watch.wait_for(2)), "A0-100 B400-500 ");
  ahead.reset();  // ends with nothing left to ask
}

TEST(ShareReadAhead, TheReaderAsksForItsPieceWhenTheThreadIsBehind) {
  Watch watch;
  std::atomic<bool> open_gate{false};
  std::mutex mutex;
  std::vector<bool> by_reader;
  const std::thread::id reader = std::this_thread::get_id();
  ShareReadAhead ahead(ten_pieces(), 1000, [&](const ByteRange& p) {
    {
      // Held over both, so that an ask the test sees has its asker noted.
      const std::lock_guard<std::mutex> lock(mutex);
      if (!watch.ask(p)) return;
      by_reader.push_back(std::this_thread::get_id() == reader);
    }
    // The share's slots are full: the thread's first ask blocks.
    while (std::this_thread::get_id() != reader && !open_gate)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  watch.wait_for(1);
  // Its read reaches into three pieces: each would otherwise go out on its own.
  ahead.reached(kA, 250, 420);
  EXPECT_EQ(show(watch.asked()), "A0-100 A200-300 A300-400 A400-500 ");
  open_gate = true;
  // The thread goes on after the reader's piece; the one passed is never asked.
  EXPECT_EQ(show(watch.wait_for(9)),
            "A0-100 A200-300 A300-400 A400-500 B0-100 B100-200 B200-300 B300-400 B400-500 ");
  const std::lock_guard<std::mutex> lock(mutex);
  EXPECT_EQ(by_reader,
            (std::vector<bool>{false, true, true, true, false, false, false, false, false}));
}

TEST(ShareReadAhead, StopsWhileWaitingForTheReader) {
  Watch watch;
  const auto start = std::chrono::steady_clock::now();
  {
    ShareReadAhead ahead(ten_pieces(), 100, [&](const ByteRange& p) { watch.ask(p); });
    watch.wait_for(1);
  }
  EXPECT_EQ(watch.asked().size(), 1u);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

// Sets SUBMARINING_READS for the life of the object.
class ReadsAs {
 public:
  explicit ReadsAs(const char* how) { ::setenv("SUBMARINING_READS", how, 1); }
  ~ReadsAs() { ::unsetenv("SUBMARINING_READS"); }
  ReadsAs(const ReadsAs&) = delete;
  ReadsAs& operator=(const ReadsAs&) = delete;
};

// A nodout of `states` states of `nodes` nodes over two files, each with a
// symbol table every ten states as solvers write them, and a continuation.
void write_run(const test::TempDir& dir, int states, int nodes) {
  for (int f = 0; f < 2; ++f) {
    Lsda out(dir.file(fmt::format("job.binout{:04}", f)), "w");
    out.cd("/nodout/metadata");
    std::vector<std::int64_t> ids(static_cast<std::size_t>(nodes));
    for (int i = 0; i < nodes; ++i) ids[static_cast<std::size_t>(i)] = 1000 + i;
    out.write("ids", I4, std::span<const std::int64_t>(ids));
    for (int s = f * states / 2; s < (f + 1) * states / 2; ++s) {
      if (f == 1 && s == states * 3 / 4) out.nextfile();
      out.cd(fmt::format("/nodout/d{:06}", s + 1));
      const double t = 0.25 * s;
      out.write("time", R4, std::span<const double>(&t, 1));
      for (const char* name : {"x_coordinate", "x_velocity", "y_coordinate", "z_coordinate"}) {
        std::vector<double> v(static_cast<std::size_t>(nodes));
        for (int i = 0; i < nodes; ++i) v[static_cast<std::size_t>(i)] = s * 1000.0 + i + name[0];
        out.write(name, R4, std::span<const double>(v));
      }
      if (s % 10 == 9) out.flush();
    }
  }
}

std::vector<Array> read_run(const std::string& pattern, const std::vector<std::size_t>* columns) {
  const Binout b(pattern);
  return b.read_states({"nodout"}, {"time", "x_coordinate", "y_coordinate", "z_coordinate"},
                       columns);
}

TEST(ShareReads, GiveWhatLocalReadsGive) {
  test::TempDir dir;
  // About 3 MB over several read-ahead windows, so that reads span many pieces.
  write_run(dir, 400, 500);
  const std::string pattern = dir.file("job.binout*");
  const std::vector<std::size_t> columns = {499, 0, 250, 7};
  for (const std::vector<std::size_t>* c :
       {static_cast<const std::vector<std::size_t>*>(nullptr), &columns}) {
    std::vector<Array> local, share;
    {
      const ReadsAs reads("local");
      local = read_run(pattern, c);
      const Binout b(pattern);
      EXPECT_FALSE(b.lsda().planner().storage(*b.lsda().files().front()).share);
    }
    {
      const ReadsAs reads("share");
      share = read_run(pattern, c);
      const Binout b(pattern);
      const Storage& storage = b.lsda().planner().storage(*b.lsda().files().front());
      EXPECT_TRUE(storage.share);
      EXPECT_GE(storage.request_size, 128u * 1024);
      EXPECT_EQ(b.lsda().files().size(), 3u);
    }
    ASSERT_EQ(local.size(), share.size());
    for (std::size_t k = 0; k < local.size(); ++k) {
      EXPECT_EQ(local[k].shape, share[k].shape);
      EXPECT_EQ(std::get<Reals>(local[k].data), std::get<Reals>(share[k].data));
    }
    EXPECT_EQ(local[0].rows(), 400u);
  }
}

TEST(ShareReads, AFileCutAfterOpeningFailsTheReadAsLocally) {
  for (const char* how : {"local", "share"}) {
    test::TempDir dir;
    write_run(dir, 200, 300);
    const ReadsAs reads(how);
    const Binout b(dir.file("job.binout*"));
    const std::string first = dir.file("job.binout0000");
    std::filesystem::resize_file(first, std::filesystem::file_size(first) / 3);
    try {
      b.read_states({"nodout"}, {"time", "x_coordinate"});
      ADD_FAILURE() << how;
    } catch (const LsdaError& e) {
      EXPECT_NE(std::string(e.what()).find("job.binout0000: short read at offset"),
                std::string::npos)
          << how << ": " << e.what();
    }
    EXPECT_NO_THROW(b.prefetch_states({"nodout"}, {"x_coordinate"})) << how;
  }
}

}  // namespace
}  // namespace sm::lsda
