// A time (or another value a solver stores) in messages.
#pragma once

#include <string>

namespace sm {

// Values stored in single precision read as the solver wrote them (1.9, not
// 1.899999976158142), others in full.
std::string time_text(double t);

}  // namespace sm
