// A comparison as JSON: what `compare --format json` prints and a
// comparison report embeds.
#pragma once

#include <string>

#include "study/comparison.h"

namespace sm {

// {"baseline": {"indicator", "file"}, "variant": {...}, "runs": [{"run",
// "left": {...}, "right": {...}}], "only_in_baseline", "only_in_variant",
// "sides": {"left": {...}, "right": {...}}, "warnings"}.
std::string comparison_json(const Comparison& comparison);

}  // namespace sm
