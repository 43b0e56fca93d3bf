// The program's version and the commit it was built from, for --version and
// the reports it writes.
#pragma once

#include <string>

namespace sm {

// "0.1.0"
std::string program_version();
// The commit ("git describe" of the source: hash, "-dirty" for local
// changes), or "unknown" outside a git checkout.
std::string program_commit();

}  // namespace sm
