/*
 * Keeps one background thread that opens binouts a bounded distance ahead of the workers. The loop
 * goes through the runs in order and parks each opened binout in a map; a worker's call to taken
 * removes it from there and raises the mark that lets the loop advance. One mutex guards the mark,
 * the map and the stop flag.
 */
#include "runs/run_prefetcher.h"

#include <algorithm>

#include "base/threads.h"
#include "runs/simulation_data.h"

namespace sm {

// The thread is the last member declared, so the members its loop uses are built before it starts.
RunPrefetcher::RunPrefetcher(int count, int ahead, std::function<std::string(int)> folder,
                             Prefetch prefetch)
    : count_(count),
      ahead_(ahead),
      folder_(std::move(folder)),
      prefetch_(prefetch ? std::move(prefetch) : Prefetch(prefetch_simulation_data)),
      thread_(start_thread([this] { loop(); })) {}

RunPrefetcher::~RunPrefetcher() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

std::shared_ptr<const Binout> RunPrefetcher::taken(int i) {
  std::shared_ptr<const Binout> opened;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    taken_ = std::max(taken_, i + 1);
    if (const auto it = opened_.find(i); it != opened_.end()) {
      opened = std::move(it->second);
      opened_.erase(it);
    }
  }
  wake_.notify_one();
  return opened;
}

void RunPrefetcher::loop() {
  for (int i = 0; i < count_; ++i) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      // With ahead_ 2 and taken_ 3, runs 3 and 4 may be opened, while run 5 waits until taken_
      // reaches 4.
      wake_.wait(lock, [&] { return stop_ || i < taken_ + ahead_; });
      if (stop_) return;
      if (i < taken_) continue;  // a worker is reading it already
    }
    // The folder lookup and the prefetch run without the lock, so a worker calling taken does not
    // wait for the disk.
    std::string folder;
    try {
      folder = folder_(i);
    } catch (...) {  // NOLINT(bugprone-empty-catch): the worker reports it
      continue;
    }
    std::shared_ptr<const Binout> opened = prefetch_(folder);
    const std::lock_guard<std::mutex> lock(mutex_);
    // A worker that took the run meanwhile opened it itself.
    if (opened && i >= taken_) opened_.emplace(i, std::move(opened));
  }
}

}  // namespace sm
