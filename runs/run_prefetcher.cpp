#include "runs/run_prefetcher.h"

#include <algorithm>

#include "runs/simulation_data.h"

namespace sm {

RunPrefetcher::RunPrefetcher(int count, int ahead, std::function<std::string(int)> folder)
    : count_(count), ahead_(ahead), folder_(std::move(folder)), thread_([this] { loop(); }) {}

RunPrefetcher::~RunPrefetcher() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void RunPrefetcher::taken(int i) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    taken_ = std::max(taken_, i + 1);
  }
  wake_.notify_one();
}

void RunPrefetcher::loop() {
  for (int i = 0; i < count_; ++i) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [&] { return stop_ || i < taken_ + ahead_; });
      if (stop_) return;
      if (i < taken_) continue;  // a worker is reading it already
    }
    std::string folder;
    try {
      folder = folder_(i);
    } catch (...) {  // NOLINT(bugprone-empty-catch): the worker reports it
      continue;
    }
    prefetch_simulation_data(folder);
  }
}

}  // namespace sm
