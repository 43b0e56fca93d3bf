// The "Max time", "Critical area", z-selection, "X range (optional)" and save
// frames of a tab. They only hold text (and the tab's has_critical_area_var
// and z_selection_var the choices); the run action converts it.
#pragma once

class QGroupBox;

namespace sm {

class BaseTab;

class OptionFrames {
 public:
  explicit OptionFrames(BaseTab& tab) : tab_(tab) {}

  void create_max_time_frame();
  void create_critical_area_frame();
  // Follows the critical-area choice: the two threshold entries, or none.
  void update_critical_area();
  void create_z_selection_frame();
  void create_x_range_frame();
  void create_save_fig_frame();

 private:
  BaseTab& tab_;
  QGroupBox* critical_area_frame_ = nullptr;
};

}  // namespace sm
