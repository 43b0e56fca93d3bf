// "Comparison": what changed from a baseline (a result JSON or a report the
// user picks) to the evaluation in the window, the variant. The file is
// read and compared off the window's thread; then the table of runs
// (accessible name "comparison_table"), the summary per side and the figure
// of variant against baseline; "Save Report" writes the comparison report.
#pragma once

#include <QWidget>
#include <memory>
#include <optional>
#include <string>

#include "indicators/evaluation.h"
#include "plot/dialogs.h"
#include "plot/figure_view.h"
#include "study/comparison.h"

class QCustomPlot;
class QLabel;
class QPushButton;
class QTableWidget;

namespace sm {

class BackgroundSave;

class ComparisonWindow : public QWidget {
  Q_OBJECT

 public:
  ComparisonWindow(std::shared_ptr<const Evaluation> variant, std::string baseline_file,
                   std::shared_ptr<Dialogs> dialogs, QWidget* parent);
  ~ComparisonWindow() override;

  bool ready() const { return comparison_ != nullptr; }
  QTableWidget* table() const { return table_; }
  QCustomPlot* plot() const { return figure_->plot(); }
  const Comparison* comparison() const { return comparison_.get(); }
  // "Save Report": asks for the file, writes on a worker.
  void save_report();
  bool report_running() const;

 signals:
  // The comparison is shown, or failed (its dialog shown and the window closed).
  void computed();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void show_comparison(Comparison comparison);

  std::shared_ptr<Dialogs> dialogs_;
  InputFiles inputs_;  // the evaluation's: a report must not replace one
  std::shared_ptr<const Comparison> comparison_;
  QLabel* state_ = nullptr;
  QTableWidget* table_ = nullptr;
  FigureView* figure_ = nullptr;
  QPushButton* save_button_ = nullptr;
  std::unique_ptr<BackgroundSave> report_save_;
};

}  // namespace sm
