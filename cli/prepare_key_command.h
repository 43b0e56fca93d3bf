// "submarining-cli prepare-key MODEL": the marked keyword file from a model
// deck, for the runs' key file.
#pragma once

#include <CLI/CLI.hpp>
#include <atomic>
#include <ostream>
#include <string>

#include "preprocess/key_choice.h"

namespace sm::cli {

struct PrepareKeyOptions {
  std::string model, out;
  KeyChoice choice;
  bool force = false;
};

void add_prepare_key_options(CLI::App& command, PrepareKeyOptions& options);

// Reads the deck, prints what it found on `out` (warnings on `err`), then
// writes the file and says so on `err`.
void run_prepare_key(const PrepareKeyOptions& options, std::ostream& out, std::ostream& err,
                     const std::atomic<bool>* cancel);

}  // namespace sm::cli
