// A generated batch of sled runs for trying the tool, for tests and for benchmarks:
// run folders with split binout files, one keyword file and a label file.
#pragma once

#include <cstdint>
#include <string>

namespace sm {

// How a run's files are laid out. Demo: nodout and glstat state by state in
// run.binout0000 and run.binout0001. Solver: as the solver writes a job:
// job.binout0000 and job.binout0001, nodout with the metadata a real one
// carries, glstat (twice as often as nodout), rcforc and matsum with states
// of their own between nodout's, and a keyword file of a real model's size
// (about 59 KB, most of it keywords the program skips).
enum class DemoLayout { Demo, Solver };

struct DemoOptions {
  int runs = 12;
  int states = 1500;
  int nodes = 200;  // output nodes of nodout, at least 30
  std::uint64_t seed = 1;
  DemoLayout layout = DemoLayout::Demo;
};

// The demo's fixed node IDs.
struct DemoNodes {
  static constexpr std::int64_t left_asis = 1001;
  static constexpr std::int64_t right_asis = 1002;
  static constexpr std::int64_t first_belt = 2001;
  static constexpr double time_step = 0.1;  // ms
  // In the model deck (model/main.k): the pelvis nodes the local frame
  // follows (where 99999900, 99999901 and 99999902 are in the runs), and the
  // lap belt's parts, shells across the lap and seat-belt elements at its ends.
  static constexpr std::int64_t pelvis_origin = 1003;
  static constexpr std::int64_t pelvis_y_end = 1004;
  static constexpr std::int64_t pelvis_z_end = 1005;
  static constexpr std::int64_t belt_shell_part = 900;
  static constexpr std::int64_t belt_seatbelt_part = 901;
};

// Number of lap-belt nodes for a node count.
int demo_belt_nodes(int nodes);

// Writes the batch into `dir` (created with its parents): "<i>_run/run.binout0000"
// and "run.binout0001" (job.* in the solver layout) for i = 1..runs, "model.key", "labels.csv" (the
// observed labels, drawn from a known risk curve of the minimal distance),
// "doe.csv" (the four design parameters each run's motion follows from) and
// the model deck "model/main.k" with its includes, from which prepare-key
// writes a key file equivalent to model.key.
void write_demo_batch(const std::string& dir, const DemoOptions& options);

}  // namespace sm
