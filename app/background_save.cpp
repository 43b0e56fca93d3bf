/*
 * Runs one save at a time on a worker thread and brings its end back to the window's thread.
 * start() refuses while a save is under way; otherwise it resets the two atomic flags and launches
 * the work. The worker keeps an exception instead of letting it escape, sets done_, then posts a
 * callback that turns the button on again and shows the failure. The destructor raises the cancel
 * flag and joins, so it blocks until the work returns.
 */
#include "app/background_save.h"

#include <QPushButton>
#include <QWidget>

#include "app/error_dialog.h"
#include "base/errors.h"
#include "base/threads.h"
#include "plot/gui_calls.h"

namespace sm {

BackgroundSave::BackgroundSave(QPushButton* button, std::shared_ptr<Dialogs> dialogs,
                               QWidget* window)
    : button_(button), dialogs_(std::move(dialogs)), window_(window) {}

BackgroundSave::~BackgroundSave() {
  cancel_ = true;
  if (worker_.joinable()) worker_.join();
}

bool BackgroundSave::start(std::function<void(const std::atomic<bool>* cancel)> work) {
  if (running()) return false;
  // Assigning to a std::thread that is still joinable ends the program, so the finished worker is
  // joined before worker_ is reused.
  if (worker_.joinable()) worker_.join();  // the last one, done
  cancel_ = false;
  done_ = false;
  try {
    worker_ = start_thread([this, work = std::move(work)] {
      std::exception_ptr failure;
      try {
        work(&cancel_);
      } catch (...) {
        failure = std::current_exception();
      }
      done_ = true;
      // Back on the window's thread; dropped when the window is gone.
      call_on_gui_thread(window_.data(),
                         [button = button_, dialogs = dialogs_, window = window_, failure] {
                           if (button) button->setEnabled(true);
                           if (!failure || !window) return;
                           try {
                             std::rethrow_exception(failure);
                           } catch (const Cancelled&) {
                           } catch (const std::exception& e) {
                             show_error(*dialogs, window.data(), e);
                           }
                         });
    });
  } catch (const std::exception& e) {
    show_error(*dialogs_, window_.data(), e);
    return false;
  }
  if (button_) button_->setEnabled(false);
  return true;
}

}  // namespace sm
