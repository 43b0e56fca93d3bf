// How the solver says a run ended, in the text files it writes into the run
// folder: d3hsp, messag, or mes0000, mes0001, ... of a parallel run. Their
// last lines hold "N o r m a l    t e r m i n a t i o n" or
// "E r r o r   t e r m i n a t i o n", letters spaced as the solver writes them.
#pragma once

#include <string>

namespace sm {

enum class Termination {
  Normal,
  Error,      // any of the files says so
  NotStated,  // text files, none saying how the run ended
  NoFile,     // no solver text file in the folder
};

struct SolverTermination {
  Termination how = Termination::NoFile;
  std::string file;  // the file that says so, for Normal and Error
};

// The end of each file is read (64 KiB at most); devices and FIFOs are not.
SolverTermination read_solver_termination(const std::string& folder);

// "normal", "error", "not stated", "no solver text file".
const char* termination_text(Termination how);

}  // namespace sm
