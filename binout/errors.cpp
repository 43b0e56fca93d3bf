/*
 * Maps an exception's dynamic type to three display strings; types other than the two tested get a
 * lead-in sentence before their message.
 */
#include "binout/errors.h"

namespace sm {

ErrorReport error_report(const std::exception& e) {
  const std::string message = e.what();
  if (dynamic_cast<const FileExistsError*>(&e) != nullptr) {
    return {"File Error:", "File Error", message};
  }
  if (dynamic_cast<const ValueError*>(&e) != nullptr) {
    return {"Value Error", "Value Error", message};
  }
  return {"Analysis Error", "Analysis Error", "An error occurred during analysis:\n" + message};
}

}  // namespace sm
