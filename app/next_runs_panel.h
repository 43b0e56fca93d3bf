// "Next Runs" in the "Design Parameters" window: how many runs to propose
// (accessible name "next_runs_count"), the box (the table's ranges, or a
// bounds file from "Bounds File…"; "Table Ranges" goes back), "Propose"
// (computed off the window's thread), the proposals in a table
// ("next_runs_table", the columns of the CSV) and on both sides' risk maps,
// the expected misclassified share ("next_runs_state"), and "Save CSV".
#pragma once

#include <QGroupBox>
#include <memory>
#include <optional>
#include <string>

#include "base/input_files.h"
#include "plot/dialogs.h"
#include "plot/figure_view.h"
#include "study/next_runs.h"

class QLabel;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace sm {

class NextRunsPanel : public QGroupBox {
  Q_OBJECT

 public:
  // `inputs`: the files no saved proposal may replace.
  NextRunsPanel(std::shared_ptr<Dialogs> dialogs, InputFiles inputs, QWidget* parent = nullptr);

  // The study proposals are made from; Propose is enabled from then on.
  void set_study(std::shared_ptr<const DesignStudy> study);

  bool ready() const { return next_.has_value() && !busy_; }
  QTableWidget* table() const { return table_; }
  FigureView* figure() const { return figure_; }

 signals:
  // Proposals are shown, or failed (their dialog shown).
  void proposed();

 private:
  void propose();
  void show_next(NextRuns next);
  void save_csv();

  std::shared_ptr<Dialogs> dialogs_;
  InputFiles inputs_;
  std::shared_ptr<const DesignStudy> study_;
  std::optional<std::string> bounds_file_;
  std::optional<NextRuns> next_;
  bool busy_ = false;
  QSpinBox* count_ = nullptr;
  QLabel* bounds_ = nullptr;
  QPushButton* propose_ = nullptr;
  QPushButton* save_ = nullptr;
  QLabel* state_ = nullptr;
  QTableWidget* table_ = nullptr;
  FigureView* figure_ = nullptr;
};

}  // namespace sm
