#include "plot/gui_calls.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <deque>
#include <mutex>
#include <utility>

namespace sm {

namespace {

class Mailbox : public QObject {
 public:
  void add(QObject* receiver, std::function<void()> call) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      calls_.push_back({QPointer<QObject>(receiver), std::move(call)});
    }
    QCoreApplication::postEvent(this, new QEvent(QEvent::User));
  }

 protected:
  // One call at a time, each taken under the lock: a call that turns the
  // event loop (a dialog) leaves the ones after it in order.
  void customEvent(QEvent*) override {
    for (;;) {
      Call next;
      {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (calls_.empty()) return;
        next = std::move(calls_.front());
        calls_.pop_front();
      }
      if (next.receiver) next.call();
    }
  }

 private:
  struct Call {
    QPointer<QObject> receiver;
    std::function<void()> call;
  };
  std::mutex mutex_;
  std::deque<Call> calls_;
};

// Lives on the application's thread for the rest of the program.
Mailbox* mailbox() {
  static Mailbox* const box = [] {
    auto* made = new Mailbox;
    made->moveToThread(QCoreApplication::instance()->thread());
    return made;
  }();
  return box;
}

}  // namespace

void call_on_gui_thread(QObject* receiver, std::function<void()> call) {
  if (QCoreApplication::instance() == nullptr) return;
  mailbox()->add(receiver, std::move(call));
}

}  // namespace sm
