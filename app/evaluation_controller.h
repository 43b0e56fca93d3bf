// Runs one evaluation at a time on a worker thread for a tab: progress,
// cancel and the outcome come back on the window's thread as signals.
#pragma once

#include <QObject>
#include <atomic>
#include <exception>
#include <memory>
#include <thread>

#include "indicators/evaluation.h"
#include "outputs/evaluation_outputs.h"

namespace sm {

class EvaluationController : public QObject {
  Q_OBJECT

 public:
  explicit EvaluationController(QObject* parent = nullptr);
  // Cancels a running evaluation and waits for its thread.
  ~EvaluationController() override;

  bool running() const { return running_; }
  // Starts the request on the worker, its outputs written as `plan` says
  // (their figures drawn by `draw`); false while another one runs.
  bool start(EvaluationRequest request, OutputPlan plan, OutputControl control);
  // Asks the running evaluation to stop after the runs in flight.
  void cancel();
  // Cancels and waits until the worker has ended (closing the window).
  void cancel_and_wait();

 signals:
  void progress(int done, int total);
  void writing();
  void succeeded(std::shared_ptr<const Evaluation> result, const WrittenOutputs& written);
  void failed(std::exception_ptr error);
  void cancelled();

 private:
  void finish(std::shared_ptr<const Evaluation> result, const WrittenOutputs& written,
              const std::exception_ptr& error, bool was_cancelled);

  std::thread worker_;
  std::shared_ptr<std::atomic<bool>> cancel_;
  bool running_ = false;
};

}  // namespace sm
