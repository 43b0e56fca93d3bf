// "Run <n>": why a run submarined. Its facts, its distance histories at a
// readable size with a cursor at the selected time, and the lap belt and
// pelvis at that time seen from the side (or from above) in the indicator's
// frame, with the belt node each side's distance is taken to. A slider and
// "Play" move through the evaluated states. The run is read off the
// window's thread.
#pragma once

#include <QWidget>
#include <cstdint>
#include <memory>
#include <optional>

#include "figures/run_view_figure.h"
#include "indicators/evaluation.h"
#include "plot/dialogs.h"
#include "plot/figure_view.h"
#include "runs/run_geometry.h"

class QCheckBox;
class QCustomPlot;
class QLabel;
class QPushButton;
class QSlider;
class QTextEdit;
class QTimer;

namespace sm {

class FigureSaving;

class RunViewWindow : public QWidget {
  Q_OBJECT

 public:
  // The run of row `row` of the evaluation.
  RunViewWindow(std::shared_ptr<const Evaluation> evaluation, std::size_t row,
                std::shared_ptr<Dialogs> dialogs, QWidget* parent);
  // Returns at once, also while the run is still read: the reading goes on
  // without the window and its result is dropped.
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
  // The distance the side view draws for a side at the step shown.
  double drawn_distance(Side side) const;
  double cursor_time() const { return cursor_time_; }
  QCustomPlot* histories() const { return histories_->plot(); }
  QCustomPlot* side_view() const { return side_->plot(); }
  QCustomPlot* energies() const { return energies_->plot(); }
  // "Save": what is shown, as PNG, PDF or SVG, drawn off the window's thread
  // with progress and "Cancel".
  void save();
  bool saving() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 signals:
  // The run is read and drawn (or failed: the window closes after the dialog).
  void ready();

 private:
  const RunRecord& record() const { return evaluation_->records[row_]; }
  RunViewLook look() const;
  void build();
  void start_loading();
  void fill_facts(const std::string& folder, const std::string& keyword_file);
  void draw_histories();
  void draw_side();
  // The side view's drawing area changed its shape: drawn again for equal scales.
  void follow_side_shape();
  void on_loaded(RunGeometry geometry, const std::string& folder, const std::string& keyword_file);

  std::shared_ptr<const Evaluation> evaluation_;
  std::size_t row_;
  std::shared_ptr<Dialogs> dialogs_;
  std::optional<RunGeometry> geometry_;
  std::string facts_text_;
  std::size_t step_ = 0;
  bool top_view_ = false;
  std::optional<SideReach> reach_;  // of the current view plane
  double side_aspect_ = 1.6;        // width over height of the side view's axes
  double cursor_time_ = 0;
  QTextEdit* facts_ = nullptr;
  FigureView* histories_ = nullptr;
  FigureView* energies_ = nullptr;  // beside the histories
  FigureView* side_ = nullptr;
  QSlider* slider_ = nullptr;
  QLabel* time_label_ = nullptr;
  QPushButton* play_ = nullptr;
  QCheckBox* top_ = nullptr;
  QTimer* timer_ = nullptr;
  QWidget* content_ = nullptr;
  FigureSaving* saving_ = nullptr;
};

// Opens the run view of row `row`, or raises the one already open for the
// same evaluation and run.
RunViewWindow* open_run_view(std::shared_ptr<const Evaluation> evaluation, std::size_t row,
                             std::shared_ptr<Dialogs> dialogs, QWidget* parent);

}  // namespace sm
