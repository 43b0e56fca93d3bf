// Numbering run folders and taking the numbers off again, without a window.
#include "runs/folder_renaming.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/temp_dir.h"

namespace sm {
namespace {

namespace fs = std::filesystem;

// Builds small folder trees in a temporary directory, lets number_run_folders and
// unnumber_run_folders rename them, and compares the names left on disk with the expected ones.
// The names are gathered into a set because directory_iterator gives no fixed order; the order of
// the renames is checked separately, through the callback that receives the old and new path.
// Taking the numbers off starts from the names that numbering left, so the first test is a round
// trip.
std::set<std::string> names_in(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

TEST(FolderRenaming, NumbersInCodeOrderAndTakesThemOffAgain) {
  test::TempDir dir;
  for (const char* d : {"b", "C", "a", "12"}) fs::create_directory(dir.path() / d);
  test::write_file(dir.file("notes.txt"), "a file keeps its name");
  std::vector<std::string> seen;
  const auto record = [&](const fs::path& from, const fs::path& to) {
    seen.push_back(from.filename().string() + ">" + to.filename().string());
  };
  number_run_folders(dir.path(), record);
  // Digits and capitals sort before lower case.
  EXPECT_EQ(seen, (std::vector<std::string>{"12>1_12", "C>2_C", "a>3_a", "b>4_b"}));
  EXPECT_EQ(names_in(dir.path()),
            (std::set<std::string>{"1_12", "2_C", "3_a", "4_b", "notes.txt"}));
  fs::create_directory(dir.path() / "7");    // no name after a prefix
  fs::create_directory(dir.path() / "8_");   // nor here
  fs::create_directory(dir.path() / "x_1");  // no digits before the "_"
  unnumber_run_folders(dir.path(), nullptr);
  EXPECT_EQ(names_in(dir.path()),
            (std::set<std::string>{"12", "C", "a", "b", "7", "8_", "x_1", "notes.txt"}));
}

TEST(FolderRenaming, ATakenNameStopsWithFileExists) {
  test::TempDir dir;
  fs::create_directory(dir.path() / "1_a");
  fs::create_directory(dir.path() / "a");
  // Dropping "1_" would give "a", which exists already. The listing afterwards shows that the
  // refused rename left both folders in place.
  try {
    unnumber_run_folders(dir.path(), nullptr);
    FAIL();
  } catch (const fs::filesystem_error& e) {
    EXPECT_EQ(e.code(), std::errc::file_exists);
  }
  EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"1_a", "a"}));
}

}  // namespace
}  // namespace sm
