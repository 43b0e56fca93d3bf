// The "Start Evaluation" frame's contents: the start button, the status line
// with its colour role, the "N warnings" line, and the progress bar with
// "Cancel" while an evaluation runs.
#pragma once

#include <QString>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "plot/dialogs.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace sm {

class EvaluationPanel : public QWidget {
  Q_OBJECT

 public:
  EvaluationPanel(std::shared_ptr<Dialogs> dialogs, QWidget* parent = nullptr);

  // The status line; its role ("success", "danger", "info", "secondary")
  // follows from the message and gives its colour.
  void set_status(const QString& message);
  // The status line in a role of its own choosing.
  void set_status(const QString& message, const QString& role);
  QString status_text() const;
  QString status_role() const { return status_role_; }
  // The "N warnings" line below the status; hidden when there are none.
  void show_warnings(const std::vector<std::string>& warnings);

  // Progress of an evaluation of `runs` runs: runs finished, then the writing.
  void begin(int runs);
  void progress(int done, int total);
  void writing();
  // Progress bar and "Cancel" shown while busy.
  void set_busy(bool busy);

 signals:
  void start_requested();
  void cancel_requested();

 private:
  std::shared_ptr<Dialogs> dialogs_;
  QPushButton* start_button_ = nullptr;
  QLabel* status_label_ = nullptr;
  QPushButton* warnings_button_ = nullptr;
  QProgressBar* progress_bar_ = nullptr;
  QPushButton* cancel_button_ = nullptr;
  std::vector<std::string> warnings_;
  QString status_role_ = "secondary";
  int runs_ = 0;
};

}  // namespace sm
