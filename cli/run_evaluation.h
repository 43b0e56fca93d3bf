// "submarining-cli evaluate" once its options have become a request: the
// progress line, the evaluation with its outputs, then warnings and the
// result table.
#pragma once

#include <ostream>

#include "cli/evaluate_command.h"
#include "indicators/evaluation.h"

namespace sm::cli {

// Throws what the evaluation throws; `out` gets the result table only.
void run_evaluation(EvaluationRequest request, const EvaluateOptions& options, std::ostream& out,
                    std::ostream& err);

}  // namespace sm::cli
