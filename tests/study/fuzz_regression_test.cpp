// Fuzz inputs kept as regressions: each goes through every entry point its
// fuzz target calls, and is studied or fails with our error, never crashes.
#include <gtest/gtest.h>

#include <filesystem>

#include "fuzz/study_reads.h"
#include "tests/temp_dir.h"

namespace sm {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> inputs(const char* target) {
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(fs::path(SUBMARINING_SOURCE_DIR) /
                                              "tests/study/fuzz_regressions" / target))
    files.push_back(e.path());
  return files;
}

TEST(FuzzRegressions, DesignTablesAreStudiedOrRefused) {
  test::TempDir dir;
  const auto files = inputs("design_table");
  ASSERT_FALSE(files.empty());
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.string());
    const std::string bytes = test::read_file(file.string());
    for (const char* name : {"t.csv", "t.xlsx"}) {
      test::write_file(dir.file(name), bytes);
      EXPECT_NO_THROW(fuzz::study_design_table(dir.file(name)));
    }
  }
}

TEST(FuzzRegressions, ResultFilesAreComparedOrRefused) {
  const auto files = inputs("compare");
  ASSERT_FALSE(files.empty());
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.string());
    EXPECT_NO_THROW(fuzz::compare_result_bytes(test::read_file(file.string())));
  }
}

}  // namespace
}  // namespace sm
