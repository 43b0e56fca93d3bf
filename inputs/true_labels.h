// Observed submarining labels per run, found by run number.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formats/table.h"

namespace sm {

inline constexpr const char* kLeftLabelColumn = "Left Body Side Submarining";
inline constexpr const char* kRightLabelColumn = "Right Body Side Submarining";

struct LabelTable {
  std::vector<std::string> columns;     // the row key is not a column
  std::vector<Cell> keys;               // one per row
  std::vector<std::vector<Cell>> rows;  // padded to the columns
  std::vector<std::string> warnings;    // how its file was read, where that was a guess

  // The row of run t; a lookup error when there is none, a value error when
  // there are several. Keys match by value: 7 and 7.0 do, the text "7" never.
  std::size_t row_of(std::int64_t run) const;
  // The cell of a row in a named column; a lookup error when the column is absent.
  const Cell& cell(std::size_t row, std::string_view column) const;
  // At least one row has no missing cell.
  bool has_complete_row() const;

  // A label file: its column "Simulation run" becomes the row key. Two
  // columns of one name are a value error; stops with Cancelled once
  // *cancel turns true.
  static LabelTable from_file(const std::string& path, const std::atomic<bool>* cancel = nullptr);
  // The empty table of a batch: one row per run number, every cell missing.
  static LabelTable empty_for(const std::vector<std::int64_t>& runs);
  // Labels as typed in the window, "1" and "0" becoming "Yes" and "No".
  static LabelTable typed(const std::vector<std::int64_t>& runs,
                          const std::vector<std::pair<std::string, std::string>>& labels);
};

}  // namespace sm
