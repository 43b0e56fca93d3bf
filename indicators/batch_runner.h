// Evaluating the runs of a batch on several threads: results, and the first
// error reported, stay those of the evaluation order.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace sm {

class Binout;

struct BatchJob {
  int runs = 0;
  int jobs = 1;  // threads evaluating at once
  // Evaluates the i-th run and keeps what it found for it (may run on any of
  // the threads; each run once); `opened` is its binout when it was opened
  // ahead of the worker, else null.
  std::function<void(int i, const Binout* opened)> evaluate;
  // The folder of the i-th run, for reading it ahead while others are computed.
  std::function<std::string(int i)> folder;
  std::function<void(int done, int total)> progress;  // called under a lock
  const std::atomic<bool>* cancel = nullptr;
};

// Evaluates every run. When *cancel turns true, the runs in flight finish and
// Cancelled is thrown; otherwise the error of the first failed run in
// evaluation order is rethrown (later runs are not started once it failed).
void run_batch(const BatchJob& job);

}  // namespace sm
