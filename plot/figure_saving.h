// Saving a figure from a window without freezing it: on a worker thread, the
// drawer process draws it into a temporary beside the target, which is put
// in place once it is whole; a progress bar with "Cancel" shows meanwhile,
// and the outcome comes back on the window's thread. Cancel stops the drawer
// within 50 ms and leaves the old file as it was. The owner shows and hides
// it (on `busy`): in a toolbar that is its action's job.
#pragma once

#include <QWidget>
#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "base/input_files.h"
#include "figures/figure.h"
#include "plot/dialogs.h"

class QProgressBar;
class QPushButton;

namespace sm {

class FigureSaving : public QWidget {
  Q_OBJECT

 public:
  FigureSaving(std::shared_ptr<Dialogs> dialogs, QWidget* parent = nullptr);
  // A save under way is cancelled and waited for (it answers within 50 ms).
  ~FigureSaving() override;

  // Starts drawing `figure` into `target` (its extension picks the format),
  // laid out for a screen of `logical_dpi`; false while another save runs.
  // Problems found at once (an unknown extension, a refused thread) are
  // shown as a dialog.
  bool save(Figure figure, const std::string& target, double logical_dpi);
  bool running() const { return worker_.joinable(); }
  void cancel();
  // The files the figure was made from: a save onto one is refused.
  void protect(InputFiles inputs) { inputs_ = std::move(inputs); }

 signals:
  // A save began (true) or ended (false).
  void busy(bool on);
  // The save ended: written (true), or failed with its dialog shown, or cancelled.
  void finished(bool written);

 private:
  void progress(double done);
  void end(const std::exception_ptr& failure);

  std::shared_ptr<Dialogs> dialogs_;
  InputFiles inputs_;
  QProgressBar* bar_ = nullptr;
  QPushButton* cancel_button_ = nullptr;
  std::thread worker_;
  std::atomic<bool> cancel_{false};
};

}  // namespace sm
