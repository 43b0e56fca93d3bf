// "Result Table": the result rows of the latest evaluation with its summary,
// sortable, copied with Ctrl+C as tab-separated text, saved as CSV, the
// distance histories saved one CSV per run, and the report saved as HTML.
#pragma once

#include <QWidget>
#include <memory>

#include "indicators/evaluation.h"
#include "plot/dialogs.h"

class QPushButton;
class QTableWidget;

namespace sm {

class BackgroundSave;
class CalibrationWindow;
class RunViewWindow;

class ResultTableWindow : public QWidget {
  Q_OBJECT

 public:
  ResultTableWindow(std::shared_ptr<const Evaluation> evaluation, std::shared_ptr<Dialogs> dialogs,
                    QWidget* parent);

  QTableWidget* table() const { return table_; }
  QTableWidget* summary() const { return summary_; }
  // The selected cells, row by row in the order shown, tab-separated.
  QString selection_text() const;
  void copy_selection() const;
  void save_csv();
  // "Save curves": a file per run, written on a worker and flushed to disk
  // together; the button is off until it is done.
  void save_curves();
  bool curves_running() const;
  // The evaluation's row of "the selected run": the current cell's row when
  // it is selected, else the first selected row shown; -1 without a selection.
  int selected_run_row() const;
  // "Open Run" (or a double-click on a row): the run view of the selected run.
  RunViewWindow* open_run();
  // "Save Report": the HTML report, written on a worker; the window stays
  // responsive, the button is off until it is done.
  void save_report();
  bool report_running() const;
  // "Calibration": the indicator against the observed labels, in a window of its own.
  QWidget* open_calibration();
  // "Design Parameters": asks for the parameter table, then opens the window
  // of which parameters drive the distances; nothing when none was chosen.
  QWidget* open_design();
  // "Compare with…": asks for a result JSON or report, the baseline, and opens
  // the comparison of this evaluation (the variant) with it.
  QWidget* open_comparison();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  // A report being written is stopped first.
  void closeEvent(QCloseEvent* event) override;

 private:
  std::shared_ptr<const Evaluation> evaluation_;
  std::shared_ptr<Dialogs> dialogs_;
  QTableWidget* table_ = nullptr;
  QTableWidget* summary_ = nullptr;
  std::unique_ptr<BackgroundSave> report_save_, curves_save_;

 public:
  ~ResultTableWindow() override;
};

}  // namespace sm
