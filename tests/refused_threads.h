// Work done in a child process whose process limit lets it start exactly
// `more` threads and then refuses (as an ordinary user: the limit does not
// bind the superuser, so a child of root becomes a user of its own first,
// whose count of tasks no other test's child shares). The child reports how the
// work ended: "no error", the message of our error, or how it died.
#pragma once

#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "base/errors.h"

namespace sm::test {

// Threads (tasks) the user `uid` runs on the machine now.
inline rlim_t tasks_of(uid_t uid) {
  rlim_t count = 0;
  std::error_code ec;
  for (const auto& process : std::filesystem::directory_iterator("/proc", ec)) {
    struct stat st {};
    if (::stat(process.path().c_str(), &st) != 0 || st.st_uid != uid) continue;
    for (const auto& task : std::filesystem::directory_iterator(process.path() / "task", ec)) {
      (void)task;
      ++count;
    }
  }
  return count;
}

inline std::string with_more_threads_refused_after(int more, const std::function<void()>& work) {
  int ends[2];
  if (::pipe(ends) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(ends[0]);
    std::string outcome;
    const auto own = static_cast<uid_t>(200000 + ::getpid() % 100000);
    if (::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(own) != 0)) {
      outcome = "cannot become nobody";
    } else {
      const rlim_t allowed = tasks_of(::getuid()) + static_cast<rlim_t>(more);
      const rlimit limit{allowed, allowed};
      if (::setrlimit(RLIMIT_NPROC, &limit) != 0) {
        outcome = "cannot limit the processes";
      } else {
        try {
          work();
          outcome = "no error";
        } catch (const Error& e) {
          outcome = e.what();
        } catch (const std::exception& e) {
          outcome = std::string("another exception: ") + e.what();
        }
      }
    }
    (void)!::write(ends[1], outcome.data(), outcome.size());
    ::_exit(0);
  }
  ::close(ends[1]);
  std::string outcome;
  char buffer[512];
  for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;)
    outcome.append(buffer, static_cast<std::size_t>(n));
  ::close(ends[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (WIFSIGNALED(status)) return "died of signal " + std::to_string(WTERMSIG(status));
  return outcome;
}

}  // namespace sm::test
