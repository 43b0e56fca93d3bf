// The "Simulation numbers", "Simulation Data", "Key File" and "True Label
// (optional)" frames of a tab: they own their frames, rebuild them as the
// choices change, and keep the choices, the confirmed runs and the typed
// labels in the form model.
#pragma once

#include <QPointer>
#include <cstdint>
#include <functional>
#include <tuple>
#include <vector>

class QGroupBox;
class QLineEdit;

namespace sm {

class FrameKit;

class InputFrames {
 public:
  // What the tab does for these frames: rebuild every frame that follows
  // the run type (its own too), confirm the typed runs, and rename or
  // restore the run folders.
  struct Hooks {
    std::function<void()> update_frames, update_table, rename, undo_rename;
  };
  InputFrames(FrameKit& kit, Hooks hooks) : kit_(kit), hooks_(std::move(hooks)) {}

  void create_sim_type_frame();
  void create_simulation_frame();
  void create_key_file_Frame();
  void create_true_label_frame();
  // Follows the key-file choice.
  void update_key_file_frame();
  // Follows the run type: the folder entries and the label entries.
  void update_frames();
  // "Confirm": the run numbers parsed, one row of label entries per run;
  // false (the table discarded, the last confirmed runs kept) when they do
  // not parse.
  bool update_table();
  // The label entries of the confirmed runs: run, left, right.
  std::vector<std::tuple<std::int64_t, QLineEdit*, QLineEdit*>> label_entries() const;

 private:
  // "Prepare Key File…": the preprocessor window, whose file lands in the key-file entry.
  void open_preprocessor();

  FrameKit& kit_;
  Hooks hooks_;
  QGroupBox* simulation_frame_ = nullptr;
  QGroupBox* key_file_frame_ = nullptr;
  QGroupBox* dynamic_frame_ = nullptr;
  QGroupBox* table_frame_ = nullptr;
  std::vector<std::tuple<std::int64_t, QPointer<QLineEdit>, QPointer<QLineEdit>>> label_rows_;
};

}  // namespace sm
