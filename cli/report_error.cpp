/*
 * Prints an exception as one line, its prefix chosen by error_report.
 */
#include "cli/report_error.h"

#include "binout/errors.h"

namespace sm::cli {

int report_error(std::ostream& err, const std::exception& e) {
  err << error_report(e).prefix << ": " << e.what() << '\n';
  return 1;
}

}  // namespace sm::cli
