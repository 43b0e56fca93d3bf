// The command line run as a user runs it, on a small generated batch.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "demo_batch/demo_batch.h"
#include "tests/temp_dir.h"

namespace sm::test {

struct Result {
  int status;
  std::string out, err;
};

// `args` after the program (or a whole shell command without the prefix).
inline Result run(const std::string& args, bool prefix_cli = true) {
  TempDir io;
  const std::string command = (prefix_cli ? std::string(SUBMARINING_CLI) + " " : std::string()) +
                              args + " >" + io.file("out") + " 2>" + io.file("err");
  const int status = std::system(command.c_str());
  return {WEXITSTATUS(status), read_file(io.file("out")), read_file(io.file("err"))};
}

// A demo batch of 4 short runs, written once for the suite.
class DemoBatchTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    DemoOptions o;
    o.runs = 4;
    o.states = 25;
    o.nodes = 40;
    write_demo_batch(dir_->file("demo"), o);
  }
  static void TearDownTestSuite() { delete dir_; }
  // The batch's folder (or a file in it), quoted for the shell.
  static std::string demo(const std::string& rest = "") {
    return "'" + dir_->file("demo") + rest + "'";
  }
  static inline TempDir* dir_ = nullptr;
};

}  // namespace sm::test
