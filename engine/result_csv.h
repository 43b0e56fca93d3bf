// The result table and the distance histories as CSV, for scripts and
// spreadsheets. Numbers use the point and read back to the same double.
#pragma once

#include <array>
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

// "run_<number>_distances.csv" with time, left, right and the belt node of
// each side per step, one file per run, into dir (created when missing).
// `superplot` holds the runs' cells in the rows' order; returns the files.
std::vector<std::string> write_distance_curves(const std::string& dir,
                                               const std::vector<ResultRow>& rows,
                                               const Figure& superplot,
                                               const std::vector<RunNotes>& notes);

// Writes through a temporary file beside the target, renamed over it, so that
// no half-written file is ever left under the user's name.
void write_text_file(const std::string& path, const std::string& text);

}  // namespace sm
