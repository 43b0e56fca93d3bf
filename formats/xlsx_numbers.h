// The workbook writer keeps 16 significant digits of a number, which does not
// always read back to the same double; this puts the exact values back.
#pragma once

#include <map>
#include <string>

namespace sm {

// Cell reference ("A1") of a zero-based row and column.
std::string cell_reference(unsigned row, unsigned column);

// Rewrites the values of the given numeric cells of the first worksheet of the
// workbook at `path` with the shortest text that reads back to the same double.
// Messages name `shown_as` when given.
void write_exact_numbers(const std::string& path, const std::map<std::string, double>& numbers,
                         const std::string& shown_as = "");

}  // namespace sm
