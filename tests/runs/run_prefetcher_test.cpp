// Reading a batch ahead of its workers: which runs, in what order, and that
// nothing it meets stops it or the batch.
#include "runs/run_prefetcher.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "binout/binout.h"
#include "runs/run_files.h"
#include "runs/simulation_data.h"
#include "tests/run_fixture.h"
#include "tests/temp_dir.h"

namespace sm {
namespace {

// The runs the prefetcher asked for, waited for with a deadline.
class Asked {
 public:
  std::string folder(int i) {
    const std::lock_guard<std::mutex> lock(mutex_);
    runs_.push_back(i);
    changed_.notify_all();
    if (i == 1) throw std::runtime_error("no such run");  // a worker reports it
    return "/nonexistent/run";
  }
  std::vector<int> after(std::size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait_for(lock, std::chrono::seconds(10), [&] { return runs_.size() >= count; });
    return runs_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<int> runs_;
};

TEST(RunPrefetcher, StaysAheadOfTheWorkersAndSkipsWhatTheyTook) {
  Asked asked;
  {
    RunPrefetcher prefetcher(8, 2, [&](int i) { return asked.folder(i); });
    // Nothing taken yet: two runs ahead of run 0, and a failing run 1 is passed.
    EXPECT_EQ(asked.after(2), (std::vector<int>{0, 1}));
    prefetcher.taken(0);
    EXPECT_EQ(asked.after(3), (std::vector<int>{0, 1, 2}));
    // Workers took runs up to 4: runs 3 and 4 are theirs, 5 comes next.
    prefetcher.taken(4);
    EXPECT_EQ(asked.after(5), (std::vector<int>{0, 1, 2, 5, 6}));
    // Destroyed while it waits for the workers: it stops at once.
  }
  EXPECT_EQ(asked.after(5), (std::vector<int>{0, 1, 2, 5, 6}));
}

TEST(RunPrefetcher, MissingOrDamagedRunsAreLeftForTheLoad) {
  test::TempDir dir;
  std::filesystem::create_directories(dir.file("damaged"));
  std::ofstream(dir.file("damaged/binout0000")) << "not a binout";
  for (const char* folder : {"missing", "damaged"}) {
    prefetch_simulation_data(dir.file(folder));  // noexcept: a throw would end the program
    EXPECT_ANY_THROW(load_simulation_data(dir.file(folder), 1.0)) << folder;
  }
}

// A run just written is in memory: it is opened all the same, for the worker
// to take over its walked tables, and reads as a run opened by its load.
TEST(RunPrefetcher, OpensRunsAlreadyInMemory) {
  test::TempDir dir;
  test::RunFixture r;
  r.ids = {1, 2};
  r.times = {0.0, 0.5, 1.0};
  r.at = [](std::size_t k, std::size_t s) { return test::Position{double(k), double(s), 0.0}; };
  test::write_run(dir.file("run"), r);
  const RunData own = load_simulation_data(dir.file("run"), 1.0);
  const std::shared_ptr<const Binout> opened = prefetch_simulation_data(dir.file("run"));
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(load_simulation_data(dir.file("run"), 1.0, nullptr, opened.get()).x, own.x);
}

TEST(RunPrefetcher, HandsEachRunTheBinoutOpenedForIt) {
  test::TempDir dir;
  std::vector<std::string> folders;
  for (int i = 0; i < 4; ++i) {
    test::RunFixture r;
    r.ids = {1, 2};
    r.times = {0.0, 0.5, 1.0};
    r.at = [i](std::size_t k, std::size_t s) {
      return test::Position{double(100 * i + k), double(s), 0.0};
    };
    folders.push_back(dir.file("run" + std::to_string(i)));
    test::write_run(folders.back(), r);
  }
  // Opens every run, whatever the page cache holds. Runs are read ahead one
  // after the other, so once the last one starts the others were handed on.
  std::mutex mutex;
  std::condition_variable changed;
  bool last_started = false;
  RunPrefetcher prefetcher(
      4, 4, [&](int i) { return folders[static_cast<std::size_t>(i)]; },
      [&](const std::string& folder) {
        if (folder == folders.back()) {
          const std::lock_guard<std::mutex> lock(mutex);
          last_started = true;
          changed.notify_all();
        }
        return std::make_shared<const Binout>(binout_files(folder));
      });
  {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait_for(lock, std::chrono::seconds(10), [&] { return last_started; });
  }
  for (int i = 0; i < 3; ++i) {
    const std::shared_ptr<const Binout> opened = prefetcher.taken(i);
    ASSERT_NE(opened, nullptr) << "run " << i;
    EXPECT_EQ(opened->filelist(), binout_files(folders[static_cast<std::size_t>(i)]));
    const RunData own = load_simulation_data(folders[static_cast<std::size_t>(i)], 1.0);
    const RunData given =
        load_simulation_data(folders[static_cast<std::size_t>(i)], 1.0, nullptr, opened.get());
    EXPECT_EQ(given.x, own.x);
    EXPECT_EQ(given.x.front(), 100.0 * i);
    EXPECT_EQ(prefetcher.taken(i), nullptr);  // handed over once
  }
}

}  // namespace
}  // namespace sm
