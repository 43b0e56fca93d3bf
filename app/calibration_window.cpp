/*
 * Calibrates one finished evaluation on a worker and shows the outcome as a state line, a table
 * with a row per side, and a figure. The constructor builds the empty widgets and starts the
 * computation; show_calibration fills them on success, while a failure shows the error dialog and
 * changes the state line. Either way computed() is emitted at the end, so a listener has to ask
 * ready() which of the two happened.
 */
#include "app/calibration_window.h"

#include <fmt/format.h>

#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>

#include "app/error_dialog.h"
#include "app/off_thread.h"
#include "app/table_items.h"
#include "study/calibration_figure.h"
#include "study/study_runs.h"

namespace sm {

CalibrationWindow::CalibrationWindow(std::shared_ptr<const Evaluation> evaluation,
                                     std::shared_ptr<Dialogs> dialogs, QWidget* parent)
    : QWidget(parent, Qt::Window),
      evaluation_(std::move(evaluation)),
      dialogs_(std::move(dialogs)) {
  // The window deletes itself when closed, so a caller must not keep a plain pointer to it beyond
  // that.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle("Calibration");
  state_ = new QLabel("Computing the calibration...");
  state_->setObjectName("calibration_state");
  table_ = new QTableWidget(0, 6);
  table_->setAccessibleName("calibration_table");
  table_->setHorizontalHeaderLabels({"Indicator", "Side", "Runs", "AUC (95 % interval)",
                                     "Best threshold", "d50 (95 % interval)"});
  table_->verticalHeader()->setVisible(false);
  figure_ = new FigureView;
  figure_->setMinimumSize(900, 480);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(state_);
  layout->addWidget(table_);
  layout->addWidget(figure_, 1);
  resize(1150, 820);
  // The work captures a shared pointer to the evaluation and not the window, so the data stays
  // alive for as long as the worker needs it. The window's members are touched only in the two
  // callbacks.
  compute_off_thread<IndicatorCalibration>(
      this, [evaluation = evaluation_] { return calibrate(*evaluation); },
      [this](IndicatorCalibration c) { show_calibration(std::move(c)); },
      [this](const std::exception_ptr& failure) {
        // The window stays open after a failure, with an empty table and calibration_ unset, so
        // ready() remains false.
        show_error(*dialogs_, this, failure);
        state_->setText("The calibration could not be computed.");
        emit computed();
      });
}

void CalibrationWindow::show_calibration(IndicatorCalibration c) {
  // Stored before anything is shown, so ready() is already true when computed() is emitted.
  calibration_ = std::move(c);
  const IndicatorCalibration& cal = *calibration_;
  QString state = QString("%1 against the observed labels").arg(QString::fromStdString(cal.name));
  if (const auto line = left_out_line(cal.left_out, cal.exclusion))
    state += "\n" + QString::fromStdString(*line);
  state_->setText(state);
  table_->setRowCount(3);
  int row = 0;
  for (const CalibrationSide side :
       {CalibrationSide::Left, CalibrationSide::Right, CalibrationSide::Both}) {
    const SideCalibration& s = cal.side(side);
    table_->setItem(row, 0, text_item(QString::fromStdString(cal.name)));
    table_->setItem(row, 1, text_item(QString(side_key(side))));
    table_->setItem(row, 2, text_item(QString("%1 (%2 yes)").arg(s.runs).arg(s.positives)));
    // A side without a ROC curve has no AUC, threshold or d50 to show. Its note, or an empty text,
    // is spread over those three columns instead.
    if (s.roc.empty()) {
      table_->setItem(row, 3, text_item(QString::fromStdString(s.note.value_or(""))));
      table_->setSpan(row, 3, 1, 3);
    } else {
      table_->setItem(row, 3,
                      text_item(QString("%1 (%2 to %3)")
                                    .arg(shown_text(s.auc), shown_text(s.auc_interval.low),
                                         shown_text(s.auc_interval.high))));
      table_->setItem(
          row, 4,
          text_item(QString("%1 (sensitivity %2, specificity %3)")
                        .arg(shown_text(s.best.threshold), shown_text(s.best.sensitivity),
                             shown_text(s.best.specificity))));
      // A side can have a ROC curve and still no d50; the cell then gives the side's note, or
      // "flat risk curve" when there is none.
      table_->setItem(
          row, 5,
          text_item(s.d50 ? QString("%1 (%2 to %3)")
                                .arg(shown_text(s.d50->d50), shown_text(s.d50->interval.low),
                                     shown_text(s.d50->interval.high))
                          : QString::fromStdString(s.note.value_or("flat risk curve"))));
    }
    ++row;
  }
  table_->resizeColumnsToContents();
  // Fits the table exactly to its three rows, so the figure gets the remaining height. With a
  // header of 25, rows of 30 and a frame of 1 pixel this is 25 + 90 + 2 = 117. It takes the height
  // of row 0 for all rows, so the rows must exist by now.
  table_->setFixedHeight(table_->horizontalHeader()->height() + 3 * table_->rowHeight(0) +
                         2 * table_->frameWidth());
  // The ROC and the risk curves of the one indicator evaluated here.
  Figure figure = calibration_figure({cal});
  figure.title.clear();
  figure_->show_fitted(std::move(figure));
  emit computed();
}

}  // namespace sm
