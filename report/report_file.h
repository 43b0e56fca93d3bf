// A report written after the evaluation (the window's "Save Report"): its
// figures drawn by the drawer processes, the file replaced all or nothing.
#pragma once

#include <atomic>
#include <string>

#include "indicators/evaluation.h"

namespace sm {

// `command` reproduces the evaluation; stops with Cancelled when *cancel
// turns true.
void save_report(const Evaluation& evaluation, const std::string& path, const std::string& command,
                 const std::atomic<bool>* cancel = nullptr);

}  // namespace sm
