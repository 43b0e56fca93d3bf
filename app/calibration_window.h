// "Calibration": how far to trust the evaluated indicator against the
// observed labels. A table per side (accessible name "calibration_table":
// indicator, side, runs, AUC with its interval, best threshold, d50 with its
// interval) and the ROC and risk curves, computed off the window's thread.
#pragma once

#include <QWidget>
#include <memory>
#include <optional>

#include "indicators/evaluation.h"
#include "plot/dialogs.h"
#include "plot/figure_view.h"
#include "study/calibration.h"

class QCustomPlot;
class QLabel;
class QTableWidget;

namespace sm {

class CalibrationWindow : public QWidget {
  Q_OBJECT

 public:
  CalibrationWindow(std::shared_ptr<const Evaluation> evaluation, std::shared_ptr<Dialogs> dialogs,
                    QWidget* parent);

  bool ready() const { return calibration_.has_value(); }
  QTableWidget* table() const { return table_; }
  QCustomPlot* plot() const { return figure_->plot(); }
  const std::optional<IndicatorCalibration>& calibration() const { return calibration_; }

 signals:
  // The calibration is computed and shown (or failed: the dialog was shown).
  void computed();

 private:
  void show_calibration(IndicatorCalibration calibration);

  std::shared_ptr<const Evaluation> evaluation_;
  std::shared_ptr<Dialogs> dialogs_;
  std::optional<IndicatorCalibration> calibration_;
  QLabel* state_ = nullptr;
  QTableWidget* table_ = nullptr;
  FigureView* figure_ = nullptr;
};

}  // namespace sm
