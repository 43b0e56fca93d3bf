// "Design Parameters": which parameters of the design drive the minimal
// distances. The parameter table is read and joined to the evaluation's runs
// and studied off the window's thread; then a table ranks the parameters
// (accessible name "parameter_table": parameter, Spearman's rho left and
// right, sensitivity left and right), with the distances against each
// parameter and the risk maps below; and "Next Runs" to propose where the
// safe region's edge is least certain.
#pragma once

#include <QWidget>
#include <memory>
#include <string>

#include "app/next_runs_panel.h"
#include "indicators/evaluation.h"
#include "plot/dialogs.h"
#include "plot/figure_view.h"
#include "study/design_study.h"

class QCustomPlot;
class QLabel;
class QTableWidget;

namespace sm {

class DesignWindow : public QWidget {
  Q_OBJECT

 public:
  DesignWindow(std::shared_ptr<const Evaluation> evaluation, std::string table,
               std::shared_ptr<Dialogs> dialogs, QWidget* parent);

  bool ready() const { return study_ != nullptr; }
  QTableWidget* table() const { return table_; }
  QCustomPlot* plot() const { return figure_->plot(); }
  // Shared with the next runs' proposals, which are computed from it.
  const std::shared_ptr<const DesignStudy>& study() const { return study_; }
  NextRunsPanel* next_runs() const { return next_runs_; }

 signals:
  // The study is shown, or failed (its dialog shown and the window closed).
  void computed();

 private:
  struct Studied {
    DesignStudy study;
    std::vector<std::string> warnings;  // of the join
  };
  void show_study(Studied studied);

  std::shared_ptr<Dialogs> dialogs_;
  std::shared_ptr<const DesignStudy> study_;
  QLabel* state_ = nullptr;
  QTableWidget* table_ = nullptr;
  FigureView* figure_ = nullptr;
  NextRunsPanel* next_runs_ = nullptr;
};

}  // namespace sm
