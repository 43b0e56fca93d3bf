/*
 * Describes the result columns in one table and reads a row's value for any of them. Callers look
 * up a column's info by its id, take its value with result_value and use the info's kind to know
 * which member of that value holds it. The table and the switch must therefore agree for each
 * column.
 */
#include "results/result_columns.h"

namespace sm {

// The entries must stand in the order of the ResultColumn enumerators, because result_column uses
// the id as an index. The table is built on the first call and lives to the program's end, so
// references into it stay valid.
const std::vector<ResultColumnInfo>& result_columns() {
  static const std::vector<ResultColumnInfo> columns = {
      {ResultColumn::Run, "Simulation number", "Run", ColumnKind::RunNumber},
      {ResultColumn::LeftObserved, "Submarining occurence observed on left side", "Obs L",
       ColumnKind::Label},
      {ResultColumn::RightObserved, "Submarining occurence observed on right side", "Obs R",
       ColumnKind::Label},
      {ResultColumn::LeftPrediction, "Change in sign of X distance on left side", "Pred L",
       ColumnKind::Word},
      {ResultColumn::RightPrediction, "Change in sign of X distance on right side", "Pred R",
       ColumnKind::Word},
      {ResultColumn::LeftBand, "Change in sign of X distance on left side critical", "Band L",
       ColumnKind::Word},
      {ResultColumn::RightBand, "Change in sign of X distance on right side critical", "Band R",
       ColumnKind::Word},
      {ResultColumn::LeftClass, "Left classification correct?", "Class L", ColumnKind::Word},
      {ResultColumn::RightClass, "Right classfication correct?", "Class R", ColumnKind::Word},
      {ResultColumn::LeftMin, "Minimal left x distance", "Min L", ColumnKind::Distance},
      {ResultColumn::RightMin, "Minimal right x distance", "Min R", ColumnKind::Distance},
      {ResultColumn::Health, "Health", "Health", ColumnKind::Word, "health"},
  };
  return columns;
}

const ResultColumnInfo& result_column(ResultColumn id) {
  // Unchecked: an enumerator without an entry here would read past the end.
  return result_columns()[static_cast<std::size_t>(id)];
}

// Fills the one member that fits the column's kind: `run` for RunNumber, `label` for Label, `word`
// for Word, `distance` for Distance. The others keep their defaults, so reading by the wrong kind
// gives no value of the row.
ResultValue result_value(const ResultRow& r, ResultColumn column) {
  ResultValue v;
  switch (column) {
    case ResultColumn::Run:
      v.run = r.run;
      break;
    case ResultColumn::LeftObserved:
      // A pointer into the row, not a copy: the row must outlive the returned value.
      v.label = &r.left_observed;
      break;
    case ResultColumn::RightObserved:
      v.label = &r.right_observed;
      break;
    case ResultColumn::LeftPrediction:
      v.word = to_text(r.left_prediction);
      break;
    case ResultColumn::RightPrediction:
      v.word = to_text(r.right_prediction);
      break;
    case ResultColumn::LeftBand:
      v.word = to_text(r.left_band);
      break;
    case ResultColumn::RightBand:
      v.word = to_text(r.right_band);
      break;
    case ResultColumn::LeftClass:
      v.word = to_text(r.left_class);
      break;
    case ResultColumn::RightClass:
      v.word = to_text(r.right_class);
      break;
    case ResultColumn::LeftMin:
      v.distance = r.left_min;
      break;
    case ResultColumn::RightMin:
      v.distance = r.right_min;
      break;
    case ResultColumn::Health:
      // The verdict alone; the reasons and figures behind it stay in the row's health.
      v.word = to_text(r.health.verdict);
      break;
  }
  return v;
}

}  // namespace sm
