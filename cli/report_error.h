// How a failure reaches the user of the command line: one line by kind.
#pragma once

#include <exception>
#include <ostream>

namespace sm::cli {

// Prints "Value Error: ...", "File Error: ..." or "Analysis Error: ..." and
// returns the exit status 1.
int report_error(std::ostream& err, const std::exception& e);

}  // namespace sm::cli
