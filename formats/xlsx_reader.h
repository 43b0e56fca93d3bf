// A table from the first sheet of an .xlsx workbook, its first row the header.
#pragma once

#include <atomic>
#include <string>

#include "formats/table.h"

namespace sm {

// Stops with Cancelled once *cancel turns true, also while the file is read.
Table read_xlsx(const std::string& file_path, const std::atomic<bool>* cancel = nullptr);

}  // namespace sm
