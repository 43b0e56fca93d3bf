// One evaluated run: the eleven values of the result table.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/table.h"

namespace sm {

struct ResultRow {
  std::int64_t run = 0;                           // "Simulation number"
  Cell left_observed, right_observed;             // as stored in the true-label table
  std::string left_prediction, right_prediction;  // "yes" / "no"
  std::string left_band, right_band;              // "yes" / "critical" / "no" / ""
  std::string left_class, right_class;            // "TP" "TN" "FN" "FP" or ""
  double left_min = 0, right_min = 0;             // model length unit
};

inline const std::array<const char*, 11> kResultColumns = {
    "Simulation number",
    "Submarining occurence observed on left side",
    "Submarining occurence observed on right side",
    "Change in sign of X distance on left side",
    "Change in sign of X distance on right side",
    "Change in sign of X distance on left side critical",
    "Change in sign of X distance on right side critical",
    "Left classification correct?",
    "Right classfication correct?",
    "Minimal left x distance",
    "Minimal right x distance",
};

// Columns joined to the result rows (a design of experiments' parameters and
// texts): a name each, and per row a cell of each.
struct JoinedColumns {
  std::vector<std::string> names;
  std::vector<std::vector<Cell>> cells;  // per row, per name
  bool empty() const { return names.empty(); }
};

// "TP", "TN", "FN", "FP" or "" for an observed label and a prediction.
std::string classify(const Cell& observed, const std::string& prediction);

}  // namespace sm
