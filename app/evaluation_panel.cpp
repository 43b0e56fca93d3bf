/*
 * Lays out the controls for starting, watching and cancelling an evaluation, without running one
 * itself. Clicks leave as start_requested and cancel_requested. The owner drives the display back:
 * set_busy shows or hides the progress row, begin sets the bar's range, and progress and then
 * writing move it along. Status and warnings are set independently of these.
 */
#include "app/evaluation_panel.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStringList>

#include "app/theme.h"

namespace sm {

EvaluationPanel::EvaluationPanel(std::shared_ptr<Dialogs> dialogs, QWidget* parent)
    : QWidget(parent), dialogs_(std::move(dialogs)) {
  // Grid rows from the top: start button 0, status 1, progress 2, warnings 3. The widgets are not
  // added in that order.
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setColumnStretch(0, 1);
  start_button_ = new QPushButton("Start Evaluation");
  start_button_->setObjectName("run_button");
  connect(start_button_, &QPushButton::clicked, this, &EvaluationPanel::start_requested);
  grid->addWidget(start_button_, 0, 0, Qt::AlignHCenter);
  status_label_ = new QLabel("Welcome!");
  status_label_->setObjectName("status_label");
  status_label_->setAlignment(Qt::AlignCenter);
  grid->addWidget(status_label_, 1, 0);
  // Input that counted for less than the user may think; opens the list.
  warnings_button_ = new QPushButton;
  warnings_button_->setObjectName("warnings");
  warnings_button_->setAccessibleName("warnings");
  warnings_button_->setFlat(true);
  warnings_button_->setCursor(Qt::PointingHandCursor);
  warnings_button_->setStyleSheet("color: #ff7518; text-decoration: underline; border: none;");
  warnings_button_->setVisible(false);
  // The list is read at the click, so the dialog shows what show_warnings stored last.
  connect(warnings_button_, &QPushButton::clicked, this, [this] {
    QStringList lines;
    for (const std::string& w : warnings_) lines << QString::fromStdString(w);
    dialogs_->information(this, "Warnings", lines.join("\n"));
  });
  grid->addWidget(warnings_button_, 3, 0, Qt::AlignHCenter);
  // Runs finished out of runs selected, then the writing of the outputs.
  auto* progress_row = new QHBoxLayout;
  progress_bar_ = new QProgressBar;
  progress_bar_->setObjectName("evaluation_progress");
  progress_bar_->setAccessibleName("evaluation_progress");
  progress_bar_->setTextVisible(true);
  progress_bar_->setVisible(false);
  cancel_button_ = new QPushButton("Cancel");
  cancel_button_->setObjectName("Cancel");
  cancel_button_->setVisible(false);
  connect(cancel_button_, &QPushButton::clicked, this, &EvaluationPanel::cancel_requested);
  progress_row->addWidget(progress_bar_, 1);
  progress_row->addWidget(cancel_button_);
  grid->addLayout(progress_row, 2, 0);
  set_status("Welcome!");
}

// The first match decides, so the order of the tests matters: "Complete, 1 error" is a success,
// and "Calculating failed" is a danger, not an info. The match ignores case and takes parts of
// words.
void EvaluationPanel::set_status(const QString& message) {
  const QString lower = message.toLower();
  if (lower.contains("complete")) {
    set_status(message, "success");
  } else if (lower.contains("failed") || lower.contains("error")) {
    set_status(message, "danger");
  } else if (lower.contains("calculating")) {
    set_status(message, "info");
  } else {
    set_status(message, "secondary");
  }
}

void EvaluationPanel::set_status(const QString& message, const QString& role) {
  status_label_->setText(message);
  status_role_ = role;
  status_label_->setStyleSheet("color: " + role_colour(status_role_) + ";");
  // Shown at once; the evaluation runs on a worker, so the window keeps drawing anyway.
  status_label_->repaint();
}

QString EvaluationPanel::status_text() const { return status_label_->text(); }

void EvaluationPanel::show_warnings(const std::vector<std::string>& warnings) {
  // Replaces the earlier list, so an empty vector clears the warnings and hides the button.
  warnings_ = warnings;
  const auto n = warnings.size();
  warnings_button_->setText(n == 1 ? QString("1 warning") : QString("%1 warnings").arg(n));
  warnings_button_->setVisible(n > 0);
}

void EvaluationPanel::begin(int runs) {
  runs_ = runs;
  // The extra step stands for the writing: with 10 runs the range is 0 to 11, and the bar is not
  // yet full when the last run ends. It also keeps 0 runs from giving the range 0 to 0, which Qt
  // draws as a busy indicator.
  progress_bar_->setRange(0, runs + 1);
  progress_bar_->setValue(0);
  progress_bar_->setFormat(QString("0 of %1 runs").arg(runs));
}

// The total only goes into the text; the bar's range stays as begin set it.
void EvaluationPanel::progress(int done, int total) {
  progress_bar_->setValue(done);
  progress_bar_->setFormat(QString("%1 of %2 runs").arg(done).arg(total));
}

void EvaluationPanel::writing() {
  // Moves to the end of the runs whatever progress reported last, one step short of full.
  progress_bar_->setValue(runs_);
  progress_bar_->setFormat("Writing figures and workbook");
}

// Start is disabled exactly while Cancel is visible. The bar's value is not reset here; begin does
// that.
void EvaluationPanel::set_busy(bool busy) {
  start_button_->setEnabled(!busy);
  progress_bar_->setVisible(busy);
  cancel_button_->setVisible(busy);
}

}  // namespace sm
