// A run's global statistics as the solver writes them (glstat), read beside
// nodout: per state the time step and the energies, cut to the evaluated
// time. What the health check of a run and the run view's energies use.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace sm {

enum class GlstatVariable {
  TimeStep,
  Kinetic,
  Internal,
  Hourglass,
  Sliding,
  ExternalWork,
  Total,
  EnergyRatio,
  AddedMass,
  PercentIncrease,
};
inline constexpr std::size_t kGlstatVariables = 10;

// The variable's name in the binout: "time_step", "kinetic_energy", ...
const char* glstat_name(GlstatVariable v);

struct GlstatRecord {
  std::vector<double> time;  // evaluated states, time unit of the binout
  // Per variable, one value per evaluated state; empty when the binout does
  // not hold it (hourglass energy, say, when the model does not ask for it).
  std::array<std::vector<double>, kGlstatVariables> values;
  std::size_t stored_states = 0;  // before the cut
  double last_stored_time = 0;

  const std::vector<double>& operator[](GlstatVariable v) const {
    return values[static_cast<std::size_t>(v)];
  }
  bool has(GlstatVariable v) const { return !(*this)[v].empty(); }
};

}  // namespace sm

namespace sm {

struct Array;

// What a read of glstat is for: the health check of an evaluation needs
// fewer of its variables than the run view's plot of the energies; a
// variable is a symbol per state to build and a value per state to read.
enum class GlstatUse { Health, Plot };

// The variables a glstat read asks for: "time", then the names of the
// GlstatVariables the use needs, in their order.
std::vector<std::string> glstat_request(GlstatUse use);

// The record of the arrays a read of glstat_request(use) gave, cut to the states
// at `until` or before (all without it). A format error naming `files` when
// the arrays do not hold one value per state, or a variable holds other
// states than the times do.
GlstatRecord glstat_record(std::vector<Array>& arrays, GlstatUse use, const double* until,
                           const std::vector<std::string>& files);

}  // namespace sm
