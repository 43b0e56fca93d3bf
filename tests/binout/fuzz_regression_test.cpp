// Fuzz inputs kept as regressions: each goes through every entry point the
// fuzz target calls, and opens or fails with our error, never crashes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "fuzz/binout_reads.h"

namespace sm {
namespace {

TEST(FuzzRegressions, EveryInputOpensOrFailsCleanly) {
  const auto dir = std::filesystem::path(SUBMARINING_SOURCE_DIR) / "tests/binout/fuzz_regressions";
  // Both ways of reading: as from a local disk and as from a share.
  for (const char* how : {"local", "share"}) {
    ::setenv("SUBMARINING_READS", how, 1);
    int inputs = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
      if (e.path().extension() == ".md") continue;
      ++inputs;
      fuzz::read_binout_every_way(e.path().string());
    }
    EXPECT_GT(inputs, 0);
  }
  ::unsetenv("SUBMARINING_READS");
}

}  // namespace
}  // namespace sm
