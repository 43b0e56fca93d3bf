// The "Max time", "Critical area", z-selection, "X range (optional)", "Run
// health" and save frames of a tab. Their entries' texts and choices go to the form model;
// the run action converts them.
#pragma once

class QGroupBox;

namespace sm {

class FrameKit;

class OptionFrames {
 public:
  explicit OptionFrames(FrameKit& kit) : kit_(kit) {}

  void create_max_time_frame();
  void create_critical_area_frame();
  // Follows the critical-area choice: the two threshold entries, or none.
  void update_critical_area();
  void create_z_selection_frame();
  void create_x_range_frame();
  // "Run health": the limits of the health check (their defaults filled in)
  // and which runs the studies leave out.
  void create_health_frame();
  // The three file names start as `superplot`, `scatterplot`, `workbook`.
  void create_save_fig_frame();

 private:
  FrameKit& kit_;
  QGroupBox* critical_area_frame_ = nullptr;
};

}  // namespace sm
