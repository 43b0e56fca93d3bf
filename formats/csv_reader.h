// A table from a comma-separated file (or semicolon-separated, when its
// header line has semicolons and no comma), its first line the header.
#pragma once

#include <string>

#include "formats/table.h"

namespace sm {

Table read_csv(const std::string& file_path);

}  // namespace sm
