/*
 * Lowercases the extension and passes the path and the cancel flag on, so "Labels.CSV" goes to
 * read_csv and a name without extension to read_xlsx.
 */
#include "formats/tabular_input.h"

#include <cctype>
#include <filesystem>

namespace sm {

Table load_tabular_input(const std::string& file_path, const std::atomic<bool>* cancel) {
  std::string ext = std::filesystem::path(file_path).extension().string();
  for (char& ch : ext) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return ext == ".csv" ? read_csv(file_path, cancel) : read_xlsx(file_path, cancel);
}

}  // namespace sm
