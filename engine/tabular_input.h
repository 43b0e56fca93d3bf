// Reading a table with a header row from a .csv file or the first sheet of an
// .xlsx workbook.
#pragma once

#include <string>

#include "engine/table.h"

namespace sm {

// ".csv" (any case) is read as comma-separated text, anything else as a workbook.
Table load_tabular_input(const std::string& file_path);

Table read_csv(const std::string& file_path);
Table read_xlsx(const std::string& file_path);

}  // namespace sm
