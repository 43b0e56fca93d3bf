// A design of experiments' parameter table, read like the label file (.csv,
// or the first sheet of a workbook): a column "Simulation run" and a column
// per parameter. Columns of numbers are parameters; columns of texts are
// kept as texts (not fitted).
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "formats/table.h"

namespace sm {

struct DesignTable {
  std::string file;
  std::vector<std::string> parameters;  // numeric columns, in the file's order
  std::vector<std::string> texts;       // the other columns, not fitted
  struct Row {
    std::vector<double> values;      // per parameter
    std::vector<std::string> texts;  // per text column
  };
  std::map<std::int64_t, Row> rows;   // by run
  std::vector<std::string> warnings;  // how its file was read, where that was a guess
};

// Errors name the file, the run and the column: no "Simulation run" column,
// two columns of one name, a column of values without a name, a run that is
// no whole number, a run given twice, a missing or non-numeric cell in a
// column of numbers. Stops with Cancelled once *cancel turns true.
DesignTable read_design_table(const std::string& path, const std::atomic<bool>* cancel = nullptr);

// The parameter table joined to the evaluated runs, row by row.
struct JoinedDesign {
  std::string file;
  std::vector<std::string> parameters, texts;
  std::vector<std::vector<double>> values;      // per evaluated row, per parameter
  std::vector<std::vector<std::string>> words;  // per evaluated row, per text column
  std::int64_t last_run = 0;                    // the table's largest run (0 without rows)
};

// The rows of the evaluated runs, in their order: an error naming the run
// when one has none; `warnings` gets the table's own, and one line for the
// rows of runs not evaluated.
JoinedDesign join_design(const DesignTable& table, const std::vector<std::int64_t>& runs,
                         std::vector<std::string>& warnings);

}  // namespace sm
