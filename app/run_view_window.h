// "Run <n>": why a run submarined. Its facts, its distance histories at a
// readable size with a cursor at the selected time, and the lap belt and
// pelvis at that time seen from the side (or from above) in the indicator's
// frame, with the belt node each side's distance is taken to. A slider and
// "Play" move through the evaluated states. The run is read off the
// window's thread.
#pragma once

#include <QWidget>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <thread>

#include "indicators/evaluation.h"
#include "plot/dialogs.h"
#include "runs/run_geometry.h"

class QCheckBox;
class QCPItemStraightLine;
class QCustomPlot;
class QLabel;
class QPushButton;
class QSlider;
class QTextEdit;
class QTimer;

namespace sm {

class RunViewWindow : public QWidget {
  Q_OBJECT

 public:
  // The run of row `row` of the evaluation.
  RunViewWindow(std::shared_ptr<const Evaluation> evaluation, std::size_t row,
                std::shared_ptr<Dialogs> dialogs, QWidget* parent);
  ~RunViewWindow() override;

  std::int64_t run() const { return record().row.run; }
  const Evaluation* evaluation() const { return evaluation_.get(); }
  bool loaded() const { return geometry_.has_value(); }
  QString facts() const;
  // The evaluated state shown, and moving to one.
  std::size_t step() const { return step_; }
  void set_step(std::size_t step);
  void set_playing(bool on);
  void set_top_view(bool on);
  // The distance the side view draws for a side (0 left, 1 right) at the step shown.
  double drawn_distance(int side) const;
  double cursor_time() const;
  QCustomPlot* histories() const { return histories_; }
  QCustomPlot* side_view() const { return side_; }
  // "Save": what is shown, as PNG, PDF or SVG.
  void save();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 signals:
  // The run is read and drawn (or failed: the window closes after the dialog).
  void ready();

 private:
  const RunRecord& record() const { return evaluation_->records[row_]; }
  void build();
  void fill_facts(const QString& folder, const QString& keyword_file);
  void draw_histories();
  void draw_side();
  void on_loaded(RunGeometry geometry, QString folder, QString keyword_file);

  std::shared_ptr<const Evaluation> evaluation_;
  std::size_t row_;
  std::shared_ptr<Dialogs> dialogs_;
  std::optional<RunGeometry> geometry_;
  std::size_t step_ = 0;
  bool top_view_ = false;
  double reach_x_ = -1, reach_up_ = -1;  // of belt and pelvis around the pelvis, over all states
  QTextEdit* facts_ = nullptr;
  QCustomPlot* histories_ = nullptr;
  QCustomPlot* side_ = nullptr;
  QCPItemStraightLine* cursor_ = nullptr;
  QSlider* slider_ = nullptr;
  QLabel* time_label_ = nullptr;
  QPushButton* play_ = nullptr;
  QCheckBox* top_ = nullptr;
  QTimer* timer_ = nullptr;
  QWidget* content_ = nullptr;
  std::thread loader_;
  std::atomic<bool> closing_{false};
};

// Opens the run view of row `row`, or raises the one already open for the
// same evaluation and run.
RunViewWindow* open_run_view(std::shared_ptr<const Evaluation> evaluation, std::size_t row,
                             std::shared_ptr<Dialogs> dialogs, QWidget* parent);

}  // namespace sm
