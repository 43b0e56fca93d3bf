/*
 * Runs one save at a time on a worker thread. save() checks the target's format, hands the figure
 * to the worker and announces the start; the worker draws into a temporary, commits it, and sends
 * progress and its outcome to the GUI thread, where end() joins it and reports. The atomic cancel
 * flag is set on the window's side and passed to the drawing by address.
 */
#include "plot/figure_saving.h"

#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>

#include "base/error_table.h"
#include "base/errors.h"
#include "base/output_transaction.h"
#include "base/threads.h"
#include "figures/figure_drawer.h"
#include "figures/figure_formats.h"
#include "plot/gui_calls.h"

namespace sm {

namespace {

void tell(Dialogs& dialogs, QWidget* parent, const std::exception& e) {
  const ErrorReport report = error_report(e);
  dialogs.error(parent, QString::fromStdString(report.title), QString::fromStdString(report.text));
}

}  // namespace

FigureSaving::FigureSaving(std::shared_ptr<Dialogs> dialogs, QWidget* parent)
    : QWidget(parent), dialogs_(std::move(dialogs)) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  bar_ = new QProgressBar;
  bar_->setObjectName("save_progress");
  bar_->setAccessibleName("save_progress");
  bar_->setRange(0, 1000);
  bar_->setFormat("Saving %p%");
  bar_->setMinimumWidth(160);
  cancel_button_ = new QPushButton("Cancel");
  cancel_button_->setObjectName("cancel_save");
  connect(cancel_button_, &QPushButton::clicked, this, [this] { cancel(); });
  row->addWidget(bar_, 1);
  row->addWidget(cancel_button_);
}

FigureSaving::~FigureSaving() {
  // The worker uses cancel_ and this object, so it has to end before the members are destroyed.
  cancel_ = true;
  if (worker_.joinable()) worker_.join();
}

bool FigureSaving::save(Figure figure, const std::string& target, double logical_dpi) {
  if (running()) return false;
  try {
    (void)figure_format(target);  // refused before anything is drawn
    // An earlier cancelled save leaves the flag set, and the new drawing would start out
    // cancelled.
    cancel_ = false;
    worker_ =
        start_thread([this, figure = std::move(figure), target, logical_dpi, inputs = inputs_] {
          std::exception_ptr failure;
          try {
            OutputTransaction out;
            out.protect(inputs);
            const std::string temp = out.add(target, "the figure");
            DrawingOptions options;
            options.logical_dpi = logical_dpi;
            options.progress = [this](double done) {
              call_on_gui_thread(this, [this, done] { progress(done); });
            };
            draw_figures({{&figure, temp, target}}, &cancel_, options);
            // Reached only when the drawing did not throw, so a failed or cancelled one is never
            // committed.
            out.commit();
          } catch (...) {
            // An exception leaving a thread's function would terminate the program, so it is
            // carried to end() instead.
            failure = std::current_exception();
          }
          // Back on the window's thread; dropped with this widget.
          call_on_gui_thread(this, [this, failure] { end(failure); });
        });
  } catch (const std::exception& e) {
    tell(*dialogs_, parentWidget(), e);
    return false;
  }
  // Calls from the worker wait for the event loop, so none can overtake this reset or busy(true).
  bar_->setValue(0);
  emit busy(true);
  return true;
}

void FigureSaving::cancel() { cancel_ = true; }

void FigureSaving::progress(double done) {
  // With the range of 0 to 1000, a done of 0.25 sets 250 and shows 25%.
  bar_->setValue(static_cast<int>(done * bar_->maximum()));
}

void FigureSaving::end(const std::exception_ptr& failure) {
  // Posting this call is the worker's last step, so the join is short. It precedes the signals so
  // that running() is already false for a slot that starts another save.
  if (worker_.joinable()) worker_.join();
  emit busy(false);
  bool written = !failure;
  if (failure) {
    // A cancelled save shows no dialog, but finished(false) still follows.
    try {
      std::rethrow_exception(failure);
    } catch (const Cancelled&) {
    } catch (const std::exception& e) {
      tell(*dialogs_, parentWidget(), e);
    }
  }
  emit finished(written);
}

}  // namespace sm
