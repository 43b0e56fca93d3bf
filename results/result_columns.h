// The columns of the result table, each defined once: its header, its short
// header for a terminal, and the kind of value it holds. The CSV, the JSON,
// the command line's table, the report, the window's table and the reader
// of result files all take the columns from here; a new column is a row of
// the table and a case of result_value.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "results/result_row.h"

namespace sm {

// What a column's values are; each output says how it shows each kind.
enum class ColumnKind {
  RunNumber,  // a whole number
  Label,      // an observed label as stored: a text, a number or nothing
  Word,       // a prediction, band class or score: a text, empty for none
  Distance,   // a real number in the model's length unit
};

enum class ResultColumn {
  Run,
  LeftObserved,
  RightObserved,
  LeftPrediction,
  RightPrediction,
  LeftBand,
  RightBand,
  LeftClass,
  RightClass,
  LeftMin,
  RightMin,
  Health,
};

struct ResultColumnInfo {
  ResultColumn id;
  const char* header;        // in files, reports and the window (typos as specified)
  const char* short_header;  // in the command line's aligned table
  ColumnKind kind;
  // Its key in JSON when it is not the header.
  const char* json_key = nullptr;
  const char* key() const { return json_key != nullptr ? json_key : header; }
};

// The columns, in the table's order: the eleven of the result table, then the run's health.
const std::vector<ResultColumnInfo>& result_columns();
const ResultColumnInfo& result_column(ResultColumn id);

// A row's value in a column: the member of the column's kind is set.
struct ResultValue {
  std::int64_t run = 0;         // RunNumber
  const Cell* label = nullptr;  // Label
  const char* word = "";        // Word
  double distance = 0;          // Distance
};
ResultValue result_value(const ResultRow& row, ResultColumn column);

// Numbers (run numbers, distances) rather than texts: aligned right, sorted as numbers.
inline bool is_numeric(ColumnKind kind) {
  return kind == ColumnKind::RunNumber || kind == ColumnKind::Distance;
}

// The summary's columns: precision and recall per side.
inline constexpr std::array<const char*, 4> kSummaryColumns = {"Left Precision", "Left Recall",
                                                               "Right Precision", "Right Recall"};

}  // namespace sm
