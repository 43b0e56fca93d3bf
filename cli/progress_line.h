// One line on a terminal that tells how far an evaluation is: runs done out
// of all, the time taken and an estimate of the time left, then the writing
// of the outputs. It is rewritten in place and cleared at the end.
#pragma once

#include <functional>
#include <mutex>
#include <ostream>
#include <string>

namespace sm::cli {

class ProgressLine {
 public:
  // `now` gives seconds on a steady clock.
  ProgressLine(std::ostream& out, std::function<double()> now);

  // Called from the workers, in any order of threads.
  void runs(int done, int total);
  void writing();
  // Files hashed for the report, out of all.
  void hashing(int done, int total);
  // Clears the line.
  void finish();

  // "0:07", "12:30", "1:02:03".
  static std::string clock_text(double seconds);

 private:
  void show(const std::string& text);

  std::ostream& out_;
  std::function<double()> now_;
  double start_ = 0;
  double shown_at_ = -1;
  bool visible_ = false;
  std::mutex mutex_;
};

}  // namespace sm::cli
