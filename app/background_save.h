// A save that runs off the window's thread (a report, a folder of distance
// histories): the button that started it is off meanwhile, a failure comes
// back on the window's thread as the usual dialog, a cancel quietly.
#pragma once

#include <QPointer>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "plot/dialogs.h"

class QPushButton;
class QWidget;

namespace sm {

class BackgroundSave {
 public:
  BackgroundSave(QPushButton* button, std::shared_ptr<Dialogs> dialogs, QWidget* window);
  // Cancels a save under way and waits for it: writing stops between files.
  ~BackgroundSave();
  BackgroundSave(const BackgroundSave&) = delete;
  BackgroundSave& operator=(const BackgroundSave&) = delete;

  // Runs `work` on a worker; it should stop with Cancelled once *cancel
  // turns true. False while another save runs, or when no thread can be had
  // (the dialog says why).
  bool start(std::function<void(const std::atomic<bool>* cancel)> work);
  bool running() const { return worker_.joinable() && !done_; }
  void cancel() { cancel_ = true; }

 private:
  QPointer<QPushButton> button_;
  std::shared_ptr<Dialogs> dialogs_;
  QPointer<QWidget> window_;
  std::thread worker_;
  std::atomic<bool> cancel_{false};
  std::atomic<bool> done_{false};
};

}  // namespace sm
