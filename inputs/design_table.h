// A design of experiments' parameter table, read like the label file (.csv,
// or the first sheet of a workbook): a column "Simulation run" and a column
// per parameter. Columns of numbers are parameters; columns of texts are
// kept as texts (not fitted).
#pragma once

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
  std::map<std::int64_t, Row> rows;  // by run
};

// Errors name the file, the run and the column: no "Simulation run" column,
// a run that is no whole number, a run given twice, a missing or
// non-numeric cell in a column of numbers.
DesignTable read_design_table(const std::string& path);

// The parameter table joined to the evaluated runs, row by row.
struct JoinedDesign {
  std::string file;
  std::vector<std::string> parameters, texts;
  std::vector<std::vector<double>> values;      // per evaluated row, per parameter
  std::vector<std::vector<std::string>> words;  // per evaluated row, per text column
};

// The rows of the evaluated runs, in their order: an error naming the run
// when one has none; `warnings` gets a line per row of a run not evaluated.
JoinedDesign join_design(const DesignTable& table, const std::vector<std::int64_t>& runs,
                         std::vector<std::string>& warnings);

}  // namespace sm
