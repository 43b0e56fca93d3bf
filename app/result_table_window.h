// "Result Table": the result rows of the latest evaluation with its summary,
// sortable, copied with Ctrl+C as tab-separated text, saved as CSV, and the
// distance histories saved one CSV per run.
#pragma once

#include <QWidget>
#include <memory>

#include "indicators/evaluation.h"
#include "plot/dialogs.h"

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

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::shared_ptr<const Evaluation> evaluation_;
  std::shared_ptr<Dialogs> dialogs_;
  QTableWidget* table_ = nullptr;
  QTableWidget* summary_ = nullptr;
};

}  // namespace sm
