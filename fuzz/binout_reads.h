// Every way the program reads a binout, for the fuzz target and for the test
// that replays its kept inputs: both call this, so that a crash found through
// one entry point stays a regression case for it.
#pragma once

#include <string>
#include <vector>

#include "base/errors.h"
#include "binout/binout.h"
#include "binout/lsda.h"

namespace sm::fuzz {

inline void read_entries(const lsda::Symbol& dir) {
  for (const auto& entry : dir.children()) {
    if (entry->is_directory()) {
      read_entries(*entry);
      continue;
    }
    try {
      (void)entry->read();
      (void)entry->lread(-3);
      (void)entry->read_raw(1, -1);
    } catch (const Error&) {
    }
  }
}

// Opens the file as a binout and reads it through every entry point; our
// errors are expected, anything else (a crash, another exception) is a fault.
inline void read_binout_every_way(const std::string& path) {
  try {
    const Binout binout(path);
    read_entries(binout.lsda_root());
    const auto top = binout.read();
    for (const std::string& name : std::get<lsda::Names>(top)) {
      const auto variables = binout.read({name});
      if (const auto* names = std::get_if<lsda::Names>(&variables)) {
        for (const std::string& v : *names) {
          try {
            (void)binout.read({name, v});
          } catch (const Error&) {
          }
        }
      }
    }
  } catch (const Error&) {
  }
  // As a run's load opens it: nodout's ids, times and coordinates alone,
  // the other directories' levels only counted.
  try {
    const Binout nodout(std::vector<std::string>{path}, {"nodout"},
                        {"ids", "time", "x_coordinate", "y_coordinate", "z_coordinate"});
    read_entries(nodout.lsda_root());
    try {
      (void)nodout.read({"nodout", "ids"});
    } catch (const Error&) {
    }
    (void)nodout.read_states({"nodout"}, {"time", "x_coordinate", "y_coordinate", "z_coordinate"});
  } catch (const Error&) {
  }
}

}  // namespace sm::fuzz
