// Where a run is and which nodes of its keyword file it uses, found the one
// way the evaluation finds them and the run view finds them again.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats/keyword_file.h"

namespace sm {

// How the runs of an evaluation are found.
struct RunSource {
  std::string one_run_folder;  // one-run mode: the run's folder; empty in batch mode
  std::string parent_folder;   // batch mode: the parent of the numbered run folders
  std::string keyword_file;    // one keyword file for every run; empty: each run has its own
  std::string keyword_name;    // the common part of the names of the runs' own keyword files
};

struct RunLocation {
  std::string folder;
  std::string keyword_file;                // the one the nodes come from
  std::vector<std::string> keyword_files;  // every one read (a run's own may be several)
  KeyFileNodes nodes;
  std::vector<std::string> warnings;  // several keyword files matching the common name
};

// The run in `folder`: the nodes of `common` (the one keyword file's, read
// once for a batch) when given, else of the run's own keyword files.
RunLocation locate_run_in(std::int64_t run, const std::string& folder, const RunSource& source,
                          const KeyFileNodes* common);
// One run found by itself: its folder found as a batch finds it, the one
// keyword file read for it.
RunLocation locate_run(std::int64_t run, const RunSource& source);

}  // namespace sm
