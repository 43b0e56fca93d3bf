/*
 * Compares an observed label with a prediction by exact text; observed "Yes" with any prediction
 * but "yes" is "FN".
 */
#include "results/result_row.h"

namespace sm {

std::string classify(const Cell& observed, const std::string& prediction) {
  const std::string* o = text_of(observed);
  if (o == nullptr) return "";
  if (*o == "Yes") return prediction == "yes" ? "TP" : "FN";
  if (*o == "No") return prediction == "no" ? "TN" : "FP";
  return "";
}

}  // namespace sm
