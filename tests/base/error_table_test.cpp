// Every kind of failure to its dialog title, dialog text, command-line line
// and exit status.
#include "base/error_table.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>

#include "base/errors.h"

namespace sm {
namespace {

// Each row throws one exception, and the loop catches it through its std::exception base and
// compares the report made from it with the row's expected fields. A new kind of failure needs
// only a new row.
TEST(ErrorTable, EveryKind) {
  // Begins the dialog text of the unexpected kinds only; their command-line line leaves it out.
  // FormatError("short read") gives this sentence, a newline and "short read" as text, but
  // "Analysis Error: short read" as line.
  const char* const general = "An error occurred during analysis:\n";
  const struct {
    std::function<void()> raise;
    // The line can't be derived from the title: "File Error:" already ends in a colon, and a
    // cancel's line is its bare message.
    std::string title, text, line;
    int status;
    bool unexpected;
  } cases[] = {
      {[] { throw FileExistsError("taken"); }, "File Error:", "taken", "File Error: taken", 1,
       false},
      {[] { throw ValueError("bad"); }, "Value Error", "bad", "Value Error: bad", 1, false},
      {[] { throw DecodeError("bytes"); }, "Value Error", "bytes", "Value Error: bytes", 1, false},
      {[] { throw Cancelled("Evaluation cancelled."); }, "Cancelled", "Evaluation cancelled.",
       "Evaluation cancelled.", 130, false},
      {[] { throw FileNotFoundError("No binout file found in r."); }, "Analysis Error",
       std::string(general) + "No binout file found in r.",
       "Analysis Error: No binout file found in r.", 1, true},
      {[] { throw IOError("cannot write a.png: No space left on device"); }, "Analysis Error",
       std::string(general) + "cannot write a.png: No space left on device",
       "Analysis Error: cannot write a.png: No space left on device", 1, true},
      {[] { throw FormatError("short read"); }, "Analysis Error",
       std::string(general) + "short read", "Analysis Error: short read", 1, true},
      {[] { throw LookupError("no row"); }, "Analysis Error", std::string(general) + "no row",
       "Analysis Error: no row", 1, true},
      {[] { throw Error("No simulation run numbers were given for the batch."); }, "Analysis Error",
       std::string(general) + "No simulation run numbers were given for the batch.",
       "Analysis Error: No simulation run numbers were given for the batch.", 1, true},
      {[] { throw std::bad_alloc(); }, "Analysis Error", std::string(general) + "std::bad_alloc",
       "Analysis Error: std::bad_alloc", 1, true},
  };
  for (const auto& c : cases) {
    try {
      c.raise();
      // Reached only if the row threw nothing; the failure is not fatal, so later rows still run.
      ADD_FAILURE() << "nothing raised";
    } catch (const std::exception& e) {
      // Caught by reference, the exception keeps its dynamic type, which a copy into
      // std::exception would slice off.
      const ErrorReport r = error_report(e);
      EXPECT_EQ(r.title, c.title) << c.line;
      EXPECT_EQ(r.text, c.text) << c.line;
      EXPECT_EQ(r.line(e), c.line);
      EXPECT_EQ(r.exit_status, c.status) << c.line;
      EXPECT_EQ(r.unexpected, c.unexpected) << c.line;
    }
  }
}

}  // namespace
}  // namespace sm
