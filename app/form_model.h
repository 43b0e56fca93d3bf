// What the user entered in a tab, as one plain value: the choices as
// enumerations, the runs confirmed, and the text of every entry on the form.
// The tab owns it; the frames write it as the user types and chooses; the
// run action turns it into a request (app/form_request.h). The texts the
// window shows for the choices are converted here, at the edge.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "indicators/evaluation.h"

namespace sm {

enum class RunType { OneRun, MultipleRuns };
enum class YesNo { Yes, No };
enum class ZSelection { Max, Min };  // the belt node farthest (max) or nearest in z

// "One Simulation Run", "Multiple Simulation Runs"; "Yes", "No"; "max", "min";
// the health exclusion's choices as the window words them.
QString choice_text(RunType choice);
QString choice_text(HealthExclusion choice);
QString choice_text(YesNo choice);
QString choice_text(ZSelection choice);

// A confirmed run's typed labels, as typed.
struct TypedLabels {
  std::int64_t run = 0;
  QString left, right;
};

struct FormModel {
  IndicatorKind kind = IndicatorKind::NNGlobal;

  RunType sim_run_type = RunType::OneRun;
  YesNo same_keyfile_var = YesNo::Yes;
  YesNo has_critical_area_var = YesNo::No;
  ZSelection z_selection_var = ZSelection::Max;
  // The runs of the last successful "Confirm", sorted.
  std::vector<std::int64_t> sim_indices;
  // One row per confirmed run; nothing before a "Confirm" or after one that
  // failed (the table is discarded).
  std::optional<std::vector<TypedLabels>> true_data_entries;
  // Vezid tabs: per run of the last "Confirm" that parsed, its typed
  // pretensioning time.
  std::optional<std::vector<std::pair<std::int64_t, QString>>> pretensioning_time_entries;

  // The entries' texts; nothing for an entry that is not on the form now
  // (the other run mode's, say).
  std::optional<QString> one_run_folder, parent_folder, sim_indices_text;
  std::optional<QString> key_file, key_common_name;
  std::optional<QString> max_time, pos_threshold, neg_threshold;
  std::optional<QString> label_file, left_label, right_label;  // one run: its typed labels
  std::optional<QString> save_folder, superplot_name, scatterplot_name, workbook_name;
  std::optional<QString> x_min, x_max;
  std::optional<QString> pretensioning_file, one_run_pretensioning;  // Vezid tabs

  int jobs = 1;  // runs evaluated at once

  // The health check: the limits as typed, one per row of
  // health_limit_table() (nothing for one not on the form), and the runs the
  // studies leave out.
  std::vector<std::optional<QString>> health_limits;
  HealthExclusion health_exclusion = kDefaultHealthExclusion;

  bool one_run() const { return sim_run_type == RunType::OneRun; }
  bool has_pretensioning() const { return indicator_info(kind).needs_pretensioning; }
};

// The form's single entries, each bound to the member of the form that keeps
// its text; a new entry is a value here and a case of form_entry, which the
// compiler asks for.
enum class FormEntry {
  OneRunFolder,
  ParentFolder,
  SimIndices,
  KeyFile,
  KeyCommonName,
  MaxTime,
  PosThreshold,
  NegThreshold,
  LabelFile,
  LeftLabel,
  RightLabel,
  SaveFolder,
  SuperplotName,
  ScatterplotName,
  WorkbookName,
  XMin,
  XMax,
  PretensioningFile,
  OneRunPretensioning,
};

struct FormEntryInfo {
  const char* name;                         // its field name ("max_time_entry"), as specified
  std::optional<QString> FormModel::*text;  // where the form keeps what is typed
};
FormEntryInfo form_entry(FormEntry entry);

}  // namespace sm
