/*
 * Describes each health limit in one static table and converts the exclusion choices to and from
 * their texts.
 */
#include "inputs/health_limits.h"

namespace sm {

const std::vector<HealthLimitInfo>& health_limit_table() {
  // Each row points to a field of HealthLimits, so a loop can read or set any limit as
  // limits.*info.member without naming it. A new field needs a row here to be reached that way.
  // The table is built on the first call and lives until the program ends.
  static const std::vector<HealthLimitInfo> table = {
      {&HealthLimits::energy_ratio, "--health-energy-ratio", "energy_ratio",
       "Energy ratio tolerance",
       "Suspect a run whose energy ratio is off 1 by more than this at any evaluated state"},
      {&HealthLimits::hourglass_share, "--health-hourglass", "hourglass_share", "Hourglass share",
       "Suspect a run whose hourglass energy is more than this share of its internal energy at "
       "the last evaluated state"},
      {&HealthLimits::sliding_share, "--health-sliding", "sliding_share", "Negative sliding share",
       "Suspect a run whose sliding interface energy falls below minus this share of its largest "
       "total energy"},
      {&HealthLimits::added_mass_percent, "--health-added-mass", "added_mass_percent",
       "Added mass percent",
       "Suspect a run whose mass scaling adds more than this percentage of its mass"},
      {&HealthLimits::time_step_share, "--health-time-step", "time_step_share", "Time step share",
       "Suspect a run whose time step falls below this share of its first state's"},
  };
  return table;
}

const char* to_text(HealthExclusion e) {
  switch (e) {
    case HealthExclusion::None:
      return "none";
    case HealthExclusion::Failed:
      return "failed";
    case HealthExclusion::Suspect:
      return "suspect";
  }
  // Reached only by a value outside the enumerators, such as a cast integer.
  return "";
}

std::optional<HealthExclusion> health_exclusion_from(std::string_view text) {
  // Compares against to_text, so both directions share one spelling. The match is exact: "Failed"
  // gives nullopt. A new enumerator has to join this list as well.
  for (const HealthExclusion e :
       {HealthExclusion::None, HealthExclusion::Failed, HealthExclusion::Suspect}) {
    if (text == to_text(e)) return e;
  }
  return std::nullopt;
}

}  // namespace sm
