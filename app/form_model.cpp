/*
 * Gives the form's choices the words shown for them, and each FormEntry its field name and the
 * FormModel member that holds its text. The functions keep no state: a caller applies the returned
 * member pointer to its own form, so the same few lines can store any single entry. The switches
 * have no default label, which lets a compiler warn about an enumerator without a case.
 */
#include "app/form_model.h"

namespace sm {

QString choice_text(RunType choice) {
  return choice == RunType::OneRun ? "One Simulation Run" : "Multiple Simulation Runs";
}

QString choice_text(YesNo choice) { return choice == YesNo::Yes ? "Yes" : "No"; }

QString choice_text(ZSelection choice) { return choice == ZSelection::Max ? "max" : "min"; }

QString choice_text(HealthExclusion choice) {
  switch (choice) {
    case HealthExclusion::None:
      return "no run";
    case HealthExclusion::Failed:
      return "failed runs (default)";
    case HealthExclusion::Suspect:
      return "failed and suspect runs";
  }
  // Reached only by a value without a case above; the function must still return something.
  return "";
}

// The text field is a pointer to member and needs a form to go with it: for MaxTime,
// form.*info.text is form.max_time.
FormEntryInfo form_entry(FormEntry entry) {
  switch (entry) {
    case FormEntry::OneRunFolder:
      return {"one_sim_direc_entry", &FormModel::one_run_folder};
    case FormEntry::ParentFolder:
      return {"multi_sim_direc_entry", &FormModel::parent_folder};
    case FormEntry::SimIndices:
      return {"sim_indices_entry", &FormModel::sim_indices_text};
    case FormEntry::KeyFile:
      return {"key_file_entry", &FormModel::key_file};
    case FormEntry::KeyCommonName:
      return {"diff_key_files_common_name_entry", &FormModel::key_common_name};
    case FormEntry::MaxTime:
      return {"max_time_entry", &FormModel::max_time};
    case FormEntry::PosThreshold:
      return {"pos_thresholdy_entry", &FormModel::pos_threshold};
    case FormEntry::NegThreshold:
      return {"neg_thresholdy_entry", &FormModel::neg_threshold};
    case FormEntry::LabelFile:
      return {"true_label_file_entry", &FormModel::label_file};
    case FormEntry::LeftLabel:
      return {"left_true_label", &FormModel::left_label};
    case FormEntry::RightLabel:
      return {"right_true_label", &FormModel::right_label};
    case FormEntry::SaveFolder:
      return {"save_direc_entry", &FormModel::save_folder};
    case FormEntry::SuperplotName:
      return {"superplot_name_entry", &FormModel::superplot_name};
    case FormEntry::ScatterplotName:
      return {"scatterplot_name_entry", &FormModel::scatterplot_name};
    case FormEntry::WorkbookName:
      return {"excel_file_name_entry", &FormModel::workbook_name};
    case FormEntry::XMin:
      return {"x_min_entry", &FormModel::x_min};
    case FormEntry::XMax:
      return {"x_max_entry", &FormModel::x_max};
    case FormEntry::PretensioningFile:
      return {"pretensioning_time_file_entry", &FormModel::pretensioning_file};
    // Leaves the switch for the return below, which thus also serves as the final return that the
    // function needs.
    case FormEntry::OneRunPretensioning:
      break;
  }
  return {"pretensioning_time_entry", &FormModel::one_run_pretensioning};
}

}  // namespace sm
