// Fuzz inputs kept as regressions: each opens or fails with our error, never crashes.
#include <gtest/gtest.h>

#include <filesystem>

#include "binout/binout.h"
#include "binout/errors.h"

namespace sm {
namespace {

void read_everything(const lsda::Symbol& dir) {
  for (const auto& entry : dir.children()) {
    if (entry->is_directory()) {
      read_everything(*entry);
      continue;
    }
    try {
      (void)entry->read();
    } catch (const Error&) {
    }
  }
}

TEST(FuzzRegressions, EveryInputOpensOrFailsCleanly) {
  const auto dir = std::filesystem::path(SUBMARINING_SOURCE_DIR) / "tests/binout/fuzz_regressions";
  int inputs = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    if (e.path().extension() == ".md") continue;
    ++inputs;
    try {
      const Binout b(e.path().string());
      read_everything(b.lsda_root());
      const ReadResult listing = b.read();
      for (const std::string& top : std::get<lsda::Names>(listing)) {
        try {
          (void)b.read({top});
        } catch (const Error&) {
        }
      }
    } catch (const Error&) {
    }
  }
  EXPECT_GT(inputs, 0);
}

}  // namespace
}  // namespace sm
