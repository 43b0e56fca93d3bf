#include "cli/report_error.h"

#include "binout/errors.h"

namespace sm::cli {

int report_error(std::ostream& err, const std::exception& e) {
  const char* kind = "Analysis Error";
  if (dynamic_cast<const ValueError*>(&e) != nullptr) {
    kind = "Value Error";
  } else if (dynamic_cast<const FileExistsError*>(&e) != nullptr) {
    kind = "File Error";
  }
  err << kind << ": " << e.what() << '\n';
  return 1;
}

}  // namespace sm::cli
