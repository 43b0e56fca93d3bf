/*
 * Checks shell-style file name patterns, first one name against one pattern, then whole paths
 * against real files. The first test needs no disk and runs through a table of pairs. The second
 * fills a temporary folder and compares the paths found, including those reached through a
 * wildcard in a folder name.
 */
#include "binout/file_pattern.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "tests/temp_dir.h"

namespace sm {
namespace {

TEST(FilePattern, ElementMatching) {
  // A two-byte UTF-8 letter counts as one character for "?". A "]" right after "[" is a member of
  // the set, and an unclosed "[" stands for itself.
  const struct {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"job.binout*", "job.binout", true},
      {"job.binout*", "job.binout0001", true},
      {"job.binout**", "job.binout%001", true},
      {"job.binout*", "job.binou", false},
      {"?.key", "a.key", true},
      {"?.key", "ab.key", false},
      {"?", "é", true},
      {"[ab]*", "b1", true},
      {"[!ab]*", "b1", false},
      {"[!ab]*", "c1", true},
      {"[a-c]x", "bx", true},
      {"[a-c]x", "dx", false},
      {"[]]", "]", true},
      {"[", "[", true},
      {"*a*b", "xaxxb", true},
      {"*a*b", "xaxxbc", false},
      {"JOB*", "job.binout", false},
      {"a[.]b", "a.b", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(match_element(c.pattern, c.name), c.match) << c.pattern << " ~ " << c.name;
  }
}

TEST(FilePattern, FilesInOneFolderLevel) {
  test::TempDir dir;
  for (const char* name :
       {"job.binout0000", "job.binout0001", "job.binout0000%001", ".job.binout", "other.txt"}) {
    test::write_file(dir.file(name), "");
  }
  std::filesystem::create_directories(dir.path() / "sub");
  // Must stay out of the top-level results, since "*" does not cross a folder separator.
  test::write_file(dir.file("sub/job.binout0002"), "");
  auto found = match_files(dir.file("job.binout**"));
  // Sorted so that the comparison does not depend on the order in which files are found.
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found,
            (std::vector<std::string>{dir.file("job.binout0000"), dir.file("job.binout0000%001"),
                                      dir.file("job.binout0001")}));
  // A leading dot has to be matched by a literal dot, so "*" passes over ".job.binout".
  EXPECT_EQ(match_files(dir.file("*.binout")), std::vector<std::string>{});
  EXPECT_EQ(match_files(dir.file(".job*")), std::vector<std::string>{dir.file(".job.binout")});
  EXPECT_EQ(match_files(dir.file("other.txt")), std::vector<std::string>{dir.file("other.txt")});
  EXPECT_EQ(match_files(dir.file("missing.txt")), std::vector<std::string>{});
  EXPECT_EQ(match_files(dir.file("s*/job*")),
            std::vector<std::string>{dir.file("sub/job.binout0002")});
}

}  // namespace
}  // namespace sm
