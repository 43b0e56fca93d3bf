// A table from a comma-separated file (or semicolon-separated, when its
// header line has semicolons and no comma), its first line the header; its
// text decoded as formats/table_text.h says.
#pragma once

#include <atomic>
#include <string>

#include "formats/table.h"

namespace sm {

// Stops with Cancelled once *cancel turns true, also while the file is read.
Table read_csv(const std::string& file_path, const std::atomic<bool>* cancel = nullptr);

}  // namespace sm
