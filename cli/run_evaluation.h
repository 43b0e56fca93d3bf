// "submarining-cli evaluate" once its options have become a request: the
// progress line, the outputs named, the evaluation, the outputs written,
// then warnings and the result table.
#pragma once

#include <atomic>
#include <ostream>

#include "cli/evaluate_command.h"
#include "indicators/evaluation.h"

namespace sm::cli {

// Throws what the evaluation throws; `out` gets the result table only.
// Ctrl-C sets *cancel.
void run_evaluation(const EvaluationRequest& request, const EvaluateOptions& options,
                    std::ostream& out, std::ostream& err, const std::atomic<bool>* cancel);

}  // namespace sm::cli
