#include "demo_batch/demo_energies.h"

#include <algorithm>

namespace sm {

namespace {

constexpr double kInitialKinetic = 2000.0;  // the occupant at sled speed
constexpr double kInternalShare = 0.86;     // of the energy taken up
constexpr double kHourglassShare = 0.02;    // of the internal energy
constexpr double kExternalShare = 0.01;     // of the initial energy, by the end
constexpr double kFirstTimeStep = 1e-3;

// How much of the kinetic energy is taken up: all of it by 70 % of the run.
double taken_up(double s) {
  const double x = std::clamp(s / 0.7, 0.0, 1.0);
  return x * x * (3 - 2 * x);
}

}  // namespace

DemoFault demo_fault(int run) {
  switch (run % 50) {
    case 3:
      return DemoFault::ErrorTermination;
    case 7:
      return DemoFault::Hourglass;
    case 10:
      return DemoFault::EnergyRatio;
    case 12:
      return DemoFault::NegativeSliding;
    default:
      return DemoFault::None;
  }
}

DemoEnergies demo_energies(double s, DemoFault fault) {
  const double p = taken_up(s);
  DemoEnergies e{};
  e.external_work = kExternalShare * kInitialKinetic * p;
  e.kinetic = kInitialKinetic * (1 - p);
  e.internal = kInternalShare * kInitialKinetic * p;
  const double hourglass_share =
      fault == DemoFault::Hourglass ? kHourglassShare + 0.23 * s * s : kHourglassShare;
  e.hourglass = hourglass_share * e.internal;
  // The contacts take the rest, so that the total is the initial energy and the work.
  e.sliding = kInitialKinetic * p + e.external_work - e.internal - e.hourglass;
  if (fault == DemoFault::NegativeSliding) {
    // Energy lost in a contact that lets the belt through: the internal
    // energy takes it up, the total stays balanced.
    const double lost = -0.15 * kInitialKinetic * p * (1 - 0.3 * s);
    e.internal += e.sliding - lost;
    e.sliding = lost;
  }
  e.total = e.kinetic + e.internal + e.hourglass + e.sliding;
  e.energy_ratio = e.total / (kInitialKinetic + e.external_work);
  if (fault == DemoFault::EnergyRatio) {
    const double drift = 1 + 0.15 * s * s;
    e.total *= drift;
    e.energy_ratio *= drift;
  }
  e.time_step = kFirstTimeStep * (1 - 0.2 * p);
  e.added_mass = 0.002 * p;      // kg
  e.percent_increase = 0.5 * p;  // of the model's mass
  return e;
}

}  // namespace sm
