/*
 * Turns a refused thread into an Error and carries what work throws from its own thread to the one
 * that joins. The first exception waits in failure_, locked while threads may write it and read
 * without a lock after the join.
 */
#include "base/threads.h"

#include <system_error>
#include <utility>

#include "base/errors.h"

namespace sm {

int default_jobs() {
  const auto cores = static_cast<int>(std::thread::hardware_concurrency());
  return cores < 1 ? 1 : cores > kMaxJobs ? kMaxJobs : cores;
}

std::thread start_thread(std::function<void()> work) {
  try {
    return std::thread(std::move(work));
  } catch (const std::system_error& e) {
    throw Error("cannot start a thread: " + e.code().message());
  }
}

void ThreadGroup::start(std::function<void()> work) {
  threads_.reserve(threads_.size() + 1);  // a full vector cannot lose the new thread
  threads_.push_back(start_thread([this, work = std::move(work)] {
    try {
      work();
    } catch (...) {
      const std::lock_guard lock(failure_mutex_);
      if (!failure_) failure_ = std::current_exception();
    }
  }));
}

void ThreadGroup::start_or_run(const std::function<void()>& work) {
  try {
    start(work);
  } catch (const Error&) {
    // start was given a copy, so work is still whole here, and what it throws goes straight to the
    // caller.
    work();
  }
}

void ThreadGroup::join_and_rethrow() {
  join();
  if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

void ThreadGroup::join() noexcept {
  for (std::thread& t : threads_) {
    if (t.joinable()) t.join();
  }
  threads_.clear();
}

}  // namespace sm
