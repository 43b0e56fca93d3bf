// Threads the system may refuse (a process limit, no memory for a stack): a
// refusal is an error with the system's reason, raised where the thread was
// asked for, and never an abort with other threads still joinable.
#pragma once

#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace sm {

// Runs evaluated at once, and threads of any pool, at most.
inline constexpr int kMaxJobs = 256;
// One per hardware thread, between 1 and kMaxJobs: the window's and the
// command line's default.
int default_jobs();

// A new thread running `work`; Error("cannot start a thread: REASON") when
// the system refuses it.
std::thread start_thread(std::function<void()> work);

// Threads that are joined when the group goes, however it goes (a refused
// thread, an exception on the way), so that none is left joinable.
class ThreadGroup {
 public:
  ThreadGroup() = default;
  ~ThreadGroup() { join(); }
  ThreadGroup(const ThreadGroup&) = delete;
  ThreadGroup& operator=(const ThreadGroup&) = delete;

  // Starts `work`; throws as start_thread does, the threads already started
  // keep running (callers tell them to stop, then join). What `work` throws
  // is kept (the first of all threads'), not let out of its thread.
  void start(std::function<void()> work);
  // The same, or `work` run here when the system refuses the thread: for
  // work that is only faster on a thread of its own.
  void start_or_run(const std::function<void()>& work);
  void join() noexcept;
  // Joins, then throws what a thread's work threw, if any did.
  void join_and_rethrow();

 private:
  std::vector<std::thread> threads_;
  std::mutex failure_mutex_;
  std::exception_ptr failure_;
};

}  // namespace sm
