// The "binout read" and "binout tree" commands.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace sm::cli {

// Prints what Binout::read(names) returns for the files matching the pattern.
void binout_read(std::ostream& out, const std::string& pattern,
                 const std::vector<std::string>& names, bool json);

// Prints the whole tree of the files (continuations added), depth first.
void binout_tree(std::ostream& out, const std::vector<std::string>& files, bool json);

}  // namespace sm::cli
