// Reads a batch ahead of its workers: while they evaluate runs, a thread opens
// the next runs' binouts and asks the system for their states, so that runs
// on a disk or a network share are read while others are computed instead of
// in between.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace sm {

class RunPrefetcher {
 public:
  // Runs 0 .. count-1 in order, `folder(i)` giving the folder of run i; run i
  // is prefetched once fewer than `ahead` runs separate it from the runs the
  // workers have taken, and skipped when a worker took it first.
  RunPrefetcher(int count, int ahead, std::function<std::string(int)> folder);
  // Stops after the run being prefetched, if any.
  ~RunPrefetcher();
  RunPrefetcher(const RunPrefetcher&) = delete;
  RunPrefetcher& operator=(const RunPrefetcher&) = delete;

  // A worker took run i.
  void taken(int i);

 private:
  void loop();

  const int count_, ahead_;
  const std::function<std::string(int)> folder_;
  std::mutex mutex_;
  std::condition_variable wake_;
  int taken_ = 0;  // runs below this were taken
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace sm
