/*
 * Declares the options for the health limits, one per row of the limit table, and the option that
 * names the runs to leave out. Both write into the caller's objects during parsing, so those
 * objects must still exist then.
 */
#include "cli/health_options.h"

#include <fmt/format.h>

namespace sm::cli {

void add_health_limit_options(CLI::App& c, HealthLimits& limits) {
  // A fresh object, so the help shows the built-in defaults whatever the caller's limits hold.
  // Each row's member pointer picks the same field in both objects.
  const HealthLimits defaults;
  for (const HealthLimitInfo& l : health_limit_table()) {
    c.add_option(l.option, limits.*l.member,
                 fmt::format("{} (default {})", l.help, defaults.*l.member))
        ->check(CLI::NonNegativeNumber)
        ->group("Health limits");
  }
}

void add_health_exclusion_option(CLI::App& c, HealthExclusion& exclusion) {
  // IsMember is checked first, so the dereference is reached with one of the three listed words.
  c.add_option_function<std::string>(
       "--health-exclude",
       [&exclusion](const std::string& text) { exclusion = *health_exclusion_from(text); },
       fmt::format("Runs the calibration, the design study and the comparison leave out: none, "
                   "failed or suspect (suspect and failed; default {})",
                   to_text(kDefaultHealthExclusion)))
      ->check(CLI::IsMember({"none", "failed", "suspect"}))
      ->group("Health limits");
}

}  // namespace sm::cli
