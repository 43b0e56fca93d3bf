// Reads a batch ahead of its workers: while they evaluate runs, a thread opens
// the next runs' binouts and asks the system for their states, so that runs
// on a disk or a network share are read while others are computed instead of
// in between.
#pragma once

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace sm {

class Binout;

class RunPrefetcher {
 public:
  // How a run folder is read ahead: prefetch_simulation_data unless given.
  using Prefetch = std::function<std::shared_ptr<const Binout>(const std::string& folder)>;

  // Runs 0 .. count-1 in order, `folder(i)` giving the folder of run i; run i
  // is prefetched once fewer than `ahead` runs separate it from the runs the
  // workers have taken, and skipped when a worker took it first.
  RunPrefetcher(int count, int ahead, std::function<std::string(int)> folder,
                Prefetch prefetch = {});
  // Stops after the run being prefetched, if any.
  ~RunPrefetcher();
  RunPrefetcher(const RunPrefetcher&) = delete;
  RunPrefetcher& operator=(const RunPrefetcher&) = delete;

  // A worker took run i: the run's binout if it was opened ahead (null when
  // it was not, or not yet), for the worker to read without opening it again.
  std::shared_ptr<const Binout> taken(int i);

 private:
  void loop();

  const int count_, ahead_;
  const std::function<std::string(int)> folder_;
  const Prefetch prefetch_;
  std::mutex mutex_;
  std::condition_variable wake_;
  int taken_ = 0;                                        // runs below this were taken
  std::map<int, std::shared_ptr<const Binout>> opened_;  // runs opened ahead, not yet taken
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace sm
