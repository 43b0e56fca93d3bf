// A comparison as CSV, for scripts and spreadsheets: a line per run in
// both, then a line per run found on one side only.
#pragma once

#include <string>

#include "study/comparison.h"

namespace sm {

// "Simulation number", "In" ("both", "baseline", "variant"), then per side
// "<Side> baseline", "<Side> variant", "<Side> delta", "<Side> prediction
// baseline", "<Side> prediction variant", "<Side> flipped" (yes/no),
// "<Side> class baseline", "<Side> class variant"; empty where a run is on
// one side only. Numbers read back to the same double.
std::string comparison_csv(const Comparison& comparison);

}  // namespace sm
