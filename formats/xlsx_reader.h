// A table from the first sheet of an .xlsx workbook, its first row the header.
#pragma once

#include <string>

#include "formats/table.h"

namespace sm {

Table read_xlsx(const std::string& file_path);

}  // namespace sm
