// prepare-key as a user runs it: from the demo's model deck to a key file
// with which the demo batch evaluates exactly as with its own model.key.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/cli/cli_run.h"

namespace sm {
namespace {

namespace fs = std::filesystem;
using test::Result;
using test::run;
using PrepareKeyCommand = test::DemoBatchTest;

// Single quotes keep a path with spaces as one argument of the command line; a path that holds a
// single quote itself would end the quoting early.
std::string quoted(const std::string& path) { return "'" + path + "'"; }

// The part and node IDs are fixed, so the tests vary just the model and the output. `more` is
// appended as it stands and must begin with a space, as " --force" does.
std::string prepare(const std::string& model, const std::string& out,
                    const std::string& more = "") {
  return "prepare-key " + quoted(model) +
         " --belt-parts 900,901 --left-asis 1001 --right-asis 1002 --frame-nodes 1003,1004,1005 "
         "--out " +
         quoted(out) + more;
}

TEST_F(PrepareKeyCommand, TheDemoBatchEvaluatesAlikeWithThePreparedKey) {
  test::TempDir t;
  const std::string out = t.file("history.key");
  const Result made = run(prepare(dir_->file("demo/model/main.k"), out));
  ASSERT_EQ(made.status, 0) << made.err;
  // The whole of stderr is compared, so a warning would fail the test too.
  EXPECT_EQ(made.err, "saved " + out + "\n");
  // rfind with position 0 looks at the start of the text alone: a prefix test. The rest of the
  // line after the file count is left open.
  EXPECT_EQ(made.out.rfind("model deck: " + dir_->file("demo/model/main.k") + ": 4 files, ", 0), 0u)
      << made.out;
  std::string times;
  // Gives " --pretensioning-time 1=0.5" and so on up to run 4, matching --runs 1-4 below.
  for (int r = 1; r <= 4; ++r) times += " --pretensioning-time " + std::to_string(r) + "=0.5";
  // Ends in " --key " so that the two commands differ in nothing but the key file appended to it.
  const std::string evaluate = "evaluate --parent-dir " + demo() +
                               " --runs 1-4 --max-time 2 --indicator all --format csv --quiet "
                               "--labels " +
                               demo("/labels.csv") + times + " --key ";
  const Result with_demo_key = run(evaluate + demo("/model.key"));
  const Result with_prepared = run(evaluate + quoted(out));
  ASSERT_EQ(with_demo_key.status, 0) << with_demo_key.err;
  ASSERT_EQ(with_prepared.status, 0) << with_prepared.err;
  EXPECT_EQ(with_prepared.out, with_demo_key.out);
  // Two empty tables would also be equal; a minimum of lines shows that rows were written.
  EXPECT_GE(std::count(with_demo_key.out.begin(), with_demo_key.out.end(), '\n'), 17);
}

// An existing file is replaced only when asked, also when the model already
// includes it (a key file prepared again): it is then left out of the model.
TEST_F(PrepareKeyCommand, AnExistingFileIsReplacedWhenAsked) {
  test::TempDir t;
  // A copy, because main.k is edited below and the fixture's demo deck has to stay as it is.
  fs::copy(dir_->file("demo/model"), t.path() / "model", fs::copy_options::recursive);
  const std::string main = t.file("model/main.k");
  const std::string out = t.file("model/history.key");
  test::write_file(out, "old");
  Result r = run(prepare(main, out));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "File Error: " + out + " exists: give --force to replace it; nothing was written\n");
  EXPECT_EQ(test::read_file(out), "old");
  ASSERT_EQ(run(prepare(main, out, " --force")).status, 0);
  // Kept as the reference for the last check, after the model has come to include this file.
  const std::string first = test::read_file(out);

  // The model itself is never an output.
  r = run(prepare(main, main, " --force"));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Value Error: the marked keyword file would be written to " + main +
                       ", which is the model deck read as an input: nothing was written.\n");

  // Inserted before *END, since the reader stops there. The bare name is found because history.key
  // lies beside main.k.
  std::string text = test::read_file(main);
  text.insert(text.find("*END"), "*INCLUDE\nhistory.key\n");
  test::write_file(main, text);
  r = run(prepare(main, out, " --force"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "warning: " + out + " is included at " + main +
                       " line 14: it is the file being written, and was not read\nsaved " + out +
                       "\n");
  // The same bytes as before the include was added: the earlier output has not fed into the new
  // one.
  EXPECT_EQ(test::read_file(out), first);
}

TEST_F(PrepareKeyCommand, OptionsAreChecked) {
  const std::string model = quoted(dir_->file("demo/model/main.k"));
  // In turn: two frame nodes where prepare() passes three, a negative node ID, a part ID that is
  // no number, no belt parts at all, and an outlier distance of zero. They exit with 2, while the
  // refused outputs above exit with 1.
  for (const std::string& options :
       {std::string(" --belt-parts 900 --left-asis 1001 --right-asis 1002 --frame-nodes 1,2"),
        std::string(" --belt-parts 900 --left-asis 1001 --right-asis -4"),
        std::string(" --belt-parts x --left-asis 1001 --right-asis 1002"),
        std::string(" --left-asis 1001 --right-asis 1002"),
        std::string(" --belt-parts 900 --left-asis 1001 --right-asis 1002 --outlier-distance 0")}) {
    EXPECT_EQ(run("prepare-key " + model + options + " --out /tmp/never-written.key").status, 2)
        << options;
  }
  // The cases share one output path, so a single check after the loop covers them.
  EXPECT_FALSE(fs::exists("/tmp/never-written.key"));
}

}  // namespace
}  // namespace sm
