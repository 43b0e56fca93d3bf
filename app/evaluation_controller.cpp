#include "app/evaluation_controller.h"

#include <QPointer>

#include "base/errors.h"
#include "base/threads.h"
#include "plot/gui_calls.h"

namespace sm {

EvaluationController::EvaluationController(QObject* parent) : QObject(parent) {}

EvaluationController::~EvaluationController() { cancel_and_wait(); }

bool EvaluationController::start(EvaluationRequest request, OutputPlan plan,
                                 OutputControl output_control) {
  if (running_) return false;
  if (worker_.joinable()) worker_.join();  // the last one has posted its outcome
  cancel_ = std::make_shared<std::atomic<bool>>(false);
  EvaluationControl control;
  control.cancel = cancel_.get();
  output_control.cancel = cancel_.get();
  // Reports cross to the window's thread as queued calls; after the
  // controller is gone they are dropped with it.
  QPointer<EvaluationController> self(this);
  const auto post = [self](auto call) {
    call_on_gui_thread(self.data(), [self, call] {
      if (self) call(*self);
    });
  };
  control.progress = [post](int done, int total) {
    post([done, total](EvaluationController& c) { emit c.progress(done, total); });
  };
  output_control.writing = [post] { post([](EvaluationController& c) { emit c.writing(); }); };
  // Refused by the system: an error, and no evaluation runs.
  worker_ = start_thread([post, request = std::move(request), plan = std::move(plan), control,
                          output_control = std::move(output_control), cancel = cancel_] {
    std::shared_ptr<const Evaluation> result;
    WrittenOutputs written;
    std::exception_ptr error;
    bool was_cancelled = false;
    try {
      // Every output is named, and every name checked, before a run is read.
      EvaluationOutputs outputs(plan, request, {request.kind}, output_control);
      std::vector<Evaluation> evaluated;
      evaluated.push_back(evaluate(request, control));
      written = outputs.write(evaluated);
      // Moved, not copied: a batch's histories are many megabytes.
      result = std::make_shared<const Evaluation>(std::move(evaluated.front()));
    } catch (const Cancelled&) {
      was_cancelled = true;
    } catch (...) {
      error = std::current_exception();
    }
    (void)cancel;  // kept alive while the controls point at it
    post([result, written, error, was_cancelled](EvaluationController& c) {
      c.finish(result, written, error, was_cancelled);
    });
  });
  running_ = true;
  return true;
}

void EvaluationController::cancel() {
  if (running_ && cancel_) cancel_->store(true);
}

void EvaluationController::cancel_and_wait() {
  cancel();
  if (worker_.joinable()) worker_.join();
  running_ = false;
}

void EvaluationController::finish(std::shared_ptr<const Evaluation> result,
                                  const WrittenOutputs& written, const std::exception_ptr& error,
                                  bool was_cancelled) {
  if (!running_) return;  // already ended by cancel_and_wait
  running_ = false;
  if (worker_.joinable()) worker_.join();
  if (was_cancelled) {
    emit cancelled();
  } else if (error) {
    emit failed(error);
  } else {
    emit succeeded(std::move(result), written);
  }
}

}  // namespace sm
