// "Result Table": the result rows of the latest evaluation with its summary,
// sortable, copied with Ctrl+C as tab-separated text, saved as CSV, the
// distance histories saved one CSV per run, and the report saved as HTML.
#pragma once

#include <QWidget>
#include <atomic>
#include <memory>
#include <thread>

#include "indicators/evaluation.h"
#include "plot/dialogs.h"

class QPushButton;
namespace sm {
class RunViewWindow;
}
class QTableWidget;

namespace sm {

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
  void save_curves();
  // "Open Run" (or a double-click on a row): the run view of the selected row.
  RunViewWindow* open_run();
  // "Save Report": the HTML report, written on a worker; the window stays
  // responsive, the button is off until it is done.
  void save_report();
  bool report_running() const { return report_worker_.joinable() && !report_done_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  // A report being written is stopped first.
  void closeEvent(QCloseEvent* event) override;

 private:
  std::shared_ptr<const Evaluation> evaluation_;
  std::shared_ptr<Dialogs> dialogs_;
  QTableWidget* table_ = nullptr;
  QTableWidget* summary_ = nullptr;
  QPushButton* save_report_button_ = nullptr;
  std::thread report_worker_;
  std::atomic<bool> report_cancel_{false};
  std::atomic<bool> report_done_{false};

 public:
  ~ResultTableWindow() override;
};

}  // namespace sm
