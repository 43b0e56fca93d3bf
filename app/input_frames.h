// The "Simulation numbers", "Simulation Data", "Key File" and "True Label
// (optional)" frames of a tab: they own their frames, rebuild them as the
// choices change, and read the typed labels. The tab's fields named for
// these choices (sim_run_type, same_keyfile_var, sim_indices,
// true_data_entries) hold what the user chose.
#pragma once

#include <optional>

#include "inputs/true_labels.h"

class QGroupBox;

namespace sm {

class BaseTab;

class InputFrames {
 public:
  explicit InputFrames(BaseTab& tab) : tab_(tab) {}

  void create_sim_type_frame();
  void create_simulation_frame();
  void create_key_file_Frame();
  void create_true_label_frame();
  // Follows the key-file choice.
  void update_key_file_frame();
  // Follows the run type: the folder entries and the label entries.
  void update_frames();
  // "Confirm": the run numbers parsed, one row of label entries per run.
  void update_table();
  // The typed labels as a table; nothing when they cannot be read.
  std::optional<LabelTable> get_true_label_data() const;

 private:
  BaseTab& tab_;
  QGroupBox* simulation_frame_ = nullptr;
  QGroupBox* key_file_frame_ = nullptr;
  QGroupBox* dynamic_frame_ = nullptr;
  QGroupBox* table_frame_ = nullptr;
};

}  // namespace sm
