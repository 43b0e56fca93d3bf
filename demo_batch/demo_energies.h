// The energies the demo's runs write into glstat, as a sled run's look: the
// occupant's kinetic energy taken up as internal energy while the belt
// holds it, a small hourglass share, friction in the contacts, a little
// external work, and the total balanced. A few runs per 50 go wrong the ways
// real ones do, so that the health check has something to find.
#pragma once

namespace sm {

enum class DemoFault {
  None,
  ErrorTermination,  // stops by error at 60 % of its states; its messag says so
  Hourglass,         // hourglass energy grows to a quarter of the internal energy
  EnergyRatio,       // the energy ratio drifts to 1.15
  NegativeSliding,   // contact energy falls to -15 % of the total
};

// Runs 3, 7, 10 and 12 of every 50 (53, 57, 60, 62, ...), in that order of faults.
DemoFault demo_fault(int run);

// The share of its states a run stopped by error writes.
inline constexpr double kErrorStopShare = 0.6;

struct DemoEnergies {
  double kinetic, internal, hourglass, sliding, external_work, total, energy_ratio;
  double time_step, added_mass, percent_increase;
};

// At progress s (0 at the start, 1 at the end of the full run).
DemoEnergies demo_energies(double s, DemoFault fault);

}  // namespace sm
