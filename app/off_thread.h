// Work that would freeze the window (a calibration, a fit, a reading) done on
// a thread of its own; its result, or its failure, handed back on the
// window's thread to a receiver that is still there then. The receiver does
// not wait for the work when it goes: the result is dropped.
#pragma once

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <exception>
#include <functional>
#include <memory>

#include "base/threads.h"
#include "plot/gui_calls.h"

namespace sm {

template <typename Result>
void compute_off_thread(QObject* receiver, std::function<Result()> work,
                        std::function<void(Result)> deliver,
                        std::function<void(const std::exception_ptr&)> failed) {
  // What the thread shares with the window: the receiver is read on the
  // window's thread only, in the calls posted there.
  struct Post {
    QPointer<QObject> receiver;
    std::function<void(Result)> deliver;
    std::function<void(const std::exception_ptr&)> failed;
  };
  auto post = std::make_shared<Post>(Post{receiver, std::move(deliver), std::move(failed)});
  std::thread thread = start_thread([post, work = std::move(work)] {
    std::shared_ptr<Result> result;
    std::exception_ptr failure;
    try {
      result = std::make_shared<Result>(work());
    } catch (...) {
      failure = std::current_exception();
    }
    call_on_gui_thread(QCoreApplication::instance(), [post, result, failure] {
      if (post->receiver.isNull()) return;
      if (failure) {
        post->failed(failure);
      } else {
        post->deliver(std::move(*result));
      }
    });
  });
  thread.detach();
}

}  // namespace sm
