// How a failure is shown, by its kind: the window's dialog title and text, the
// command line's line and exit status. The one place that decides this.
#pragma once

#include <exception>
#include <string>

namespace sm {

struct ErrorReport {
  std::string title;    // dialog title: "File Error:", "Value Error", "Analysis Error", "Cancelled"
  std::string prefix;   // the command line's prefix before ": "; empty: the message alone
  std::string text;     // the dialog's text
  int exit_status = 1;  // of the command line
  // A failure of no expected kind: its trace goes to the error stream too.
  bool unexpected = false;

  // The command line's line, without the line break.
  std::string line(const std::exception& e) const;
};

ErrorReport error_report(const std::exception& e);

}  // namespace sm
