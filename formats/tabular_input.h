// Reading a table with a header row from a .csv file or the first sheet of an
// .xlsx workbook, chosen by the file's extension.
#pragma once

#include <string>

#include "formats/csv_reader.h"
#include "formats/table.h"
#include "formats/xlsx_reader.h"

namespace sm {

// ".csv" (any case) is read as comma-separated text, anything else as a
// workbook; stops with Cancelled once *cancel turns true.
Table load_tabular_input(const std::string& file_path, const std::atomic<bool>* cancel = nullptr);

}  // namespace sm
