/*
 * Maps each glstat variable to the name under which it is requested from the binout and reported
 * in errors.
 */
#include "runs/glstat_record.h"

namespace sm {

const char* glstat_name(GlstatVariable v) {
  switch (v) {
    case GlstatVariable::TimeStep:
      return "time_step";
    case GlstatVariable::Kinetic:
      return "kinetic_energy";
    case GlstatVariable::Internal:
      return "internal_energy";
    case GlstatVariable::Hourglass:
      return "hourglass_energy";
    case GlstatVariable::Sliding:
      return "sliding_interface_energy";
    case GlstatVariable::ExternalWork:
      return "external_work";
    case GlstatVariable::Total:
      return "total_energy";
    case GlstatVariable::EnergyRatio:
      return "energy_ratio";
    case GlstatVariable::AddedMass:
      return "added_mass";
    case GlstatVariable::PercentIncrease:
      return "percent_increase";
  }
  // Reached only by a value outside the enumeration; without a default case, compilers can warn
  // when a new enumerator has no name here.
  return "";
}

}  // namespace sm
