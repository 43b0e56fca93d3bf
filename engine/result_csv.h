// The result table and the distance histories as CSV, for scripts and
// spreadsheets. Numbers use the point and read back to the same double.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/figure.h"
#include "engine/result_row.h"
#include "engine/run_notes.h"

namespace sm {

inline const std::array<const char*, 4> kSummaryColumns = {"Left Precision", "Left Recall",
                                                           "Right Precision", "Right Recall"};

// The eleven result columns and the four summary columns as a header; one
// line per run; then "Summary" with precision and recall of both sides.
std::string result_table_csv(const std::vector<ResultRow>& rows);

// One field of a CSV line, quoted when it holds a separator, quote or line break.
std::string csv_field(const std::string& text);

// Shortest text that reads back to the same double.
std::string real_text(double value);

// "run_<number>_distances.csv": the file name of a run's distance histories.
std::string distance_curves_name(std::int64_t run);

// A run's distance histories: time, left, right and, when the notes hold them
// for every step, the belt node of each side (left_node, right_node).
std::string distance_curves_csv(const Line& left, const Line& right, const RunNotes* notes);

// The distance histories of every run, one file per run number, into dir
// (created when missing), all written or none. `superplot` holds the runs'
// cells in the rows' order; returns the files.
std::vector<std::string> write_distance_curves(const std::string& dir,
                                               const std::vector<ResultRow>& rows,
                                               const Figure& superplot,
                                               const std::vector<RunNotes>& notes);

}  // namespace sm
