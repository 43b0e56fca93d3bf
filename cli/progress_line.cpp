/*
 * Redraws one terminal line from the counts that several threads report. Each public method takes
 * the mutex, builds its text and passes it to show(), which relies on the lock being held. runs()
 * and hashing() share one redraw time, while writing() draws at once.
 */
#include "cli/progress_line.h"

#include <fmt/format.h>

#include <cmath>

namespace sm::cli {

namespace {

// A line redrawn more often than this only flickers.
constexpr double kRedrawSeconds = 0.1;

}  // namespace

ProgressLine::ProgressLine(std::ostream& out, std::function<double()> now)
    : out_(out), now_(std::move(now)), start_(now_()) {}

// Rounds before splitting, so 59.6 gives "1:00", not "0:60"; negatives give "0:00".
std::string ProgressLine::clock_text(double seconds) {
  const auto s = static_cast<long long>(std::max(0.0, std::round(seconds)));
  if (s >= 3600) return fmt::format("{}:{:02}:{:02}", s / 3600, s / 60 % 60, s % 60);
  return fmt::format("{}:{:02}", s / 60, s % 60);
}

void ProgressLine::runs(int done, int total) {
  const std::lock_guard<std::mutex> lock(mutex_);
  const double t = now_();
  // The first call and the final count are drawn however soon they come.
  if (done < total && shown_at_ >= 0 && t - shown_at_ < kRedrawSeconds) return;
  shown_at_ = t;
  const double elapsed = t - start_;
  std::string text = fmt::format("{}/{} runs, {} elapsed", done, total, clock_text(elapsed));
  // Assumes equal time per run: 3 of 12 done after 30 s leaves 30 / 3 * 9 = 90 s, "1:30".
  if (done > 0 && done < total)
    text += fmt::format(", about {} left", clock_text(elapsed / done * (total - done)));
  show(text);
}

void ProgressLine::writing() {
  const std::lock_guard<std::mutex> lock(mutex_);
  show(
      fmt::format("writing the figures and the workbook, {} elapsed", clock_text(now_() - start_)));
}

void ProgressLine::hashing(int done, int total) {
  const std::lock_guard<std::mutex> lock(mutex_);
  const double t = now_();
  if (done < total && shown_at_ >= 0 && t - shown_at_ < kRedrawSeconds) return;
  shown_at_ = t;
  show(fmt::format("hashing the inputs: {}/{} files, {} elapsed", done, total,
                   clock_text(t - start_)));
}

void ProgressLine::finish() {
  const std::lock_guard<std::mutex> lock(mutex_);
  // With nothing drawn, no escape codes are written.
  if (!visible_) return;
  out_ << "\r\033[K" << std::flush;
  visible_ = false;
}

void ProgressLine::show(const std::string& text) {
  // Back to the line's start; the rest of a longer earlier text is erased.
  out_ << '\r' << text << "\033[K" << std::flush;
  visible_ = true;
}

}  // namespace sm::cli
