// A run's lap belt and pelvis over time, as an indicator sees them: the belt
// nodes and both ASIS points per evaluated step, in global coordinates or in
// the local frame of the three reference nodes. For the run view.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/side.h"
#include "formats/keyword_file.h"
#include "runs/glstat_record.h"

namespace sm {

struct Point3 {
  double x = 0, y = 0, z = 0;
};

struct RunGeometry {
  std::vector<double> times;           // the evaluated steps
  std::vector<std::int64_t> belt_ids;  // each belt node once, in keyword-file order
  bool local = false;                  // in the local frame
  // Per step: the belt nodes (belt_ids.size() each) and the two ASIS points.
  std::vector<Point3> belt;
  std::vector<Point3> left_asis, right_asis;
  // The solver's energies up to the evaluated time; none without glstat.
  std::optional<GlstatRecord> glstat;

  const Point3& belt_at(std::size_t step, std::size_t k) const {
    return belt[step * belt_ids.size() + k];
  }
  // The belt node's place in belt_ids, or npos.
  std::size_t belt_index(std::int64_t id) const;
  // The x distance of a side's ASIS to a belt node at a step: the
  // indicators' own subtraction of the same numbers.
  double distance(Side side, std::size_t step, std::int64_t node) const;
};

// Loads the nodes the indicators read, as they read them, cut at max_time.
RunGeometry load_run_geometry(const std::string& folder, double max_time, const KeyFileNodes& nodes,
                              bool local);

}  // namespace sm
