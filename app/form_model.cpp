/*
 * Gives the display texts of the form's choices and maps entry field names to the FormModel
 * members that hold their texts.
 */
#include "app/form_model.h"

#include <map>

namespace sm {

QString choice_text(RunType choice) {
  return choice == RunType::OneRun ? "One Simulation Run" : "Multiple Simulation Runs";
}

QString choice_text(YesNo choice) { return choice == YesNo::Yes ? "Yes" : "No"; }

QString choice_text(ZSelection choice) { return choice == ZSelection::Max ? "max" : "min"; }

// The result is a pointer to a member, not a text: the caller applies it to a model with .* to
// read or write that entry, and must check for null first. "max_time_entry" gives
// &FormModel::max_time.
std::optional<QString> FormModel::*entry_text(const QString& field_name) {
  using Text = std::optional<QString> FormModel::*;
  // Built once, on the first call. A new entry needs its line here, or its name is answered with
  // null.
  static const std::map<QString, Text> kFields = {
      {"one_sim_direc_entry", &FormModel::one_run_folder},
      {"multi_sim_direc_entry", &FormModel::parent_folder},
      {"sim_indices_entry", &FormModel::sim_indices_text},
      {"key_file_entry", &FormModel::key_file},
      {"diff_key_files_common_name_entry", &FormModel::key_common_name},
      {"max_time_entry", &FormModel::max_time},
      {"pos_thresholdy_entry", &FormModel::pos_threshold},
      {"neg_thresholdy_entry", &FormModel::neg_threshold},
      {"true_label_file_entry", &FormModel::label_file},
      {"left_true_label", &FormModel::left_label},
      {"right_true_label", &FormModel::right_label},
      {"save_direc_entry", &FormModel::save_folder},
      {"superplot_name_entry", &FormModel::superplot_name},
      {"scatterplot_name_entry", &FormModel::scatterplot_name},
      {"excel_file_name_entry", &FormModel::workbook_name},
      {"x_min_entry", &FormModel::x_min},
      {"x_max_entry", &FormModel::x_max},
      {"pretensioning_time_file_entry", &FormModel::pretensioning_file},
      {"pretensioning_time_entry", &FormModel::one_run_pretensioning},
  };
  const auto it = kFields.find(field_name);
  return it == kFields.end() ? nullptr : it->second;
}

}  // namespace sm
