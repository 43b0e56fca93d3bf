#include "indicators/batch_runner.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>

#include "base/errors.h"
#include "base/threads.h"
#include "runs/run_prefetcher.h"

namespace sm {

void run_batch(const BatchJob& job) {
  const int n = job.runs;
  std::atomic<bool> refused{false};  // a thread was refused: the others stop
  const auto cancelled = [&job, &refused] {
    return refused.load() || (job.cancel != nullptr && job.cancel->load());
  };
  std::vector<std::exception_ptr> errors(static_cast<std::size_t>(n));
  std::atomic<int> next{0};
  std::atomic<int> first_failed{n};
  std::atomic<int> done{0};
  std::mutex progress_mutex;
  const int jobs = std::clamp(job.jobs, 1, std::max(n, 1));
  // With a core to spare, a thread reads the next runs while the workers
  // compute; when every core has a worker, their reads overlap already.
  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  std::optional<RunPrefetcher> prefetcher;
  if (jobs < cores && n > 1 && job.folder) prefetcher.emplace(n, jobs + 1, job.folder);
  const auto worker = [&] {
    for (int i = next++; i < n; i = next++) {
      const std::shared_ptr<const Binout> opened = prefetcher ? prefetcher->taken(i) : nullptr;
      if (cancelled()) return;
      if (i > first_failed.load()) continue;  // an earlier run failed: this one is never reported
      const auto k = static_cast<std::size_t>(i);
      try {
        job.evaluate(i, opened.get());
      } catch (...) {
        errors[k] = std::current_exception();
        int seen = first_failed.load();
        while (i < seen && !first_failed.compare_exchange_weak(seen, i)) {
        }
      }
      if (job.progress) {
        const std::lock_guard<std::mutex> lock(progress_mutex);
        job.progress(++done, n);
      }
    }
  };
  {
    ThreadGroup threads;
    try {
      for (int j = 1; j < jobs; ++j) threads.start(worker);
    } catch (...) {
      refused = true;
      throw;  // the group joins the workers it started
    }
    worker();
  }
  if (cancelled()) throw Cancelled("Evaluation cancelled.");
  for (const std::exception_ptr& e : errors) {
    if (e) std::rethrow_exception(e);
  }
}

}  // namespace sm
