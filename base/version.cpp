/*
 * Returns two macros as strings, so callers need not see the macros themselves.
 */
#include "base/version.h"

#include "version_info.h"

namespace sm {

std::string program_version() { return SUBMARINING_VERSION; }

std::string program_commit() { return SUBMARINING_COMMIT; }

}  // namespace sm
