// The limits of the health check of a run, each a setting, and which runs
// the studies of a batch leave out by their verdict.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace sm {

struct HealthLimits {
  // The energy ratio may be off 1 by this much at any evaluated state.
  double energy_ratio = 0.10;
  // Hourglass energy at the last evaluated state, as a share of the internal energy.
  double hourglass_share = 0.10;
  // Sliding interface energy may fall to minus this share of the largest total energy.
  double sliding_share = 0.10;
  // Mass scaling's added mass, in percent of the mass, at any evaluated state.
  double added_mass_percent = 5.0;
  // The time step may fall to this share of the first state's.
  double time_step_share = 0.10;
  bool operator==(const HealthLimits&) const = default;
};

// Each limit once: its command-line option, its JSON key, its name in the
// window and the report, and what it checks; the options, the window's
// entries, the JSON, the report's settings and the reproducing command take
// them from here.
struct HealthLimitInfo {
  double HealthLimits::*member;
  const char* option;  // "--health-energy-ratio"
  const char* key;     // in the health JSON's "limits": "energy_ratio"
  const char* name;    // "Energy ratio tolerance"
  const char* help;    // what a run beyond it is
};
const std::vector<HealthLimitInfo>& health_limit_table();

// Runs the calibration, the design study and the comparison leave out.
enum class HealthExclusion { None, Failed, Suspect };
inline constexpr HealthExclusion kDefaultHealthExclusion = HealthExclusion::Failed;

// "none", "failed", "suspect" (suspect leaves out failed runs too).
const char* to_text(HealthExclusion e);
std::optional<HealthExclusion> health_exclusion_from(std::string_view text);

}  // namespace sm
