// Command lines that reproduce an evaluation, for a report.
#pragma once

#include <string>
#include <vector>

#include "indicators/evaluation.h"

namespace sm {

// One shell word: as it is when it is plain, else in single quotes.
std::string shell_word(const std::string& text);
// The words joined with spaces, each quoted as needed.
std::string shell_command(const std::vector<std::string>& words);

// The "submarining-cli evaluate" command that evaluates `request` as the
// window did (without --report, --curves or --format, which change no result).
std::vector<std::string> equivalent_command(const EvaluationRequest& request);

}  // namespace sm
