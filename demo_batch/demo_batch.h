// A generated batch of sled runs for trying the tool, for tests and for benchmarks:
// run folders with split binout files, one keyword file and a label file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sm {

// How a run's files are laid out. Demo: nodout and glstat state by state in
// run.binout0000 and run.binout0001. Solver: as the solver writes a job:
// job.binout0000 and job.binout0001, nodout with the metadata a real one
// carries, glstat (twice as often as nodout), rcforc and matsum with states
// of their own between nodout's, and a keyword file of a real model's size
// (about 59 KB, most of it keywords the program skips).
enum class DemoLayout { Demo, Solver };

// The demo's truth: how the pelvis's slide follows from the parameters.
// Linear: the depth is linear in each parameter. Curved: the two strong
// parameters also interact and the seat ramp angle bends it (the edge of the
// safe region curves).
enum class DemoResponse { Linear, Curved };

struct DemoOptions {
  int runs = 12;
  int states = 1500;
  int nodes = 200;  // output nodes of nodout, at least 30
  std::uint64_t seed = 1;
  DemoLayout layout = DemoLayout::Demo;
  DemoResponse response = DemoResponse::Linear;
  double scatter = 4.0;  // mm, each side's depth uniform +- this
  // A table of the runs to write (its "Simulation run" and the four
  // parameters' columns) instead of `runs` drawn at random; into a new
  // batch, or added to the one in the folder.
  std::string design;
};

// The demo's parameters, in doe.csv's order.
struct DemoParameter {
  const char* name;
  double low, high;
  double depth_per_range;  // mm the depth changes from the low to the high end
};
const std::vector<DemoParameter>& demo_parameters();

// The designed minimal x distance of parameters x (demo_parameters' order),
// before the scatter: 20 mm less the depth the pelvis slides.
double demo_designed_distance(const std::vector<double>& x, DemoResponse response);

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
// writes a key file equivalent to model.key. With a design: value errors
// for a table without the demo's parameters, a run below 1 or one the
// folder's batch has already, a folder whose batch has other nodes or layout.
void write_demo_batch(const std::string& dir, const DemoOptions& options);

}  // namespace sm
