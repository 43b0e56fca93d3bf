// What an evaluation read, for a report: the run folders and their binout
// files (size, modification time, and on request their SHA-256), the
// keyword, label and pretensioning files with their SHA-256.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "indicators/evaluation.h"

namespace sm {

struct FileFacts {
  std::string path;
  std::uintmax_t size = 0;
  std::string modified;  // ISO 8601, UTC
  std::string sha256;    // empty when not computed
};

struct RunInputs {
  std::int64_t run = 0;  // 0 in one-run mode
  std::string folder;
  std::vector<FileFacts> binout;
};

struct InputFacts {
  std::string parent_folder;       // batch mode
  std::vector<std::int64_t> runs;  // in evaluation order
  std::vector<RunInputs> run_inputs;
  std::vector<FileFacts> keyword_files, label_files, pretensioning_files, design_files;
};

// Every file's facts; the binout files' SHA-256 too with `hash_binouts`,
// computed on `jobs` threads, `progress(done, total)` after each file.
// Stops with Cancelled once *cancel turns true.
InputFacts gather_input_facts(const EvaluationRequest& request, bool hash_binouts, int jobs = 1,
                              const std::function<void(int, int)>& progress = {},
                              const std::atomic<bool>* cancel = nullptr);

// The facts of one file (SHA-256 when asked).
FileFacts file_facts(const std::string& path, bool hash, const std::atomic<bool>* cancel = nullptr);

}  // namespace sm
