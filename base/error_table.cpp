/*
 * Turns an exception into its report by testing its dynamic type, with whatever matches no test
 * reported as unexpected.
 */
#include "base/error_table.h"

#include "base/errors.h"

namespace sm {

ErrorReport error_report(const std::exception& e) {
  const std::string message = e.what();
  if (dynamic_cast<const FileExistsError*>(&e) != nullptr)
    return {"File Error:", "File Error", message, 1, false};
  // Catches DecodeError too, as it derives from ValueError.
  if (dynamic_cast<const ValueError*>(&e) != nullptr)
    return {"Value Error", "Value Error", message, 1, false};
  // Stopped by the user: nothing was written, and nothing went wrong.
  if (dynamic_cast<const Cancelled*>(&e) != nullptr) return {"Cancelled", "", message, 130, false};
  return {"Analysis Error", "Analysis Error", "An error occurred during analysis:\n" + message, 1,
          true};
}

// Takes e.what() rather than text, so the analysis lead-in stays out: ValueError("x") gives "Value
// Error: x".
std::string ErrorReport::line(const std::exception& e) const {
  return prefix.empty() ? std::string(e.what()) : prefix + ": " + e.what();
}

}  // namespace sm
