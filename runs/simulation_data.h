// The nodal histories of one run, cut at the maximal time, as its load reads
// them. Finding a run's files is runs/run_files.h's; looking nodes up,
// runs/node_lookup.h's; the local frame, runs/local_frame.h's.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "binout/lsda_types.h"
#include "runs/glstat_record.h"

namespace sm {

class Binout;

struct RunData {
  std::vector<double> times;       // evaluated steps, time unit of the binout
  std::vector<std::int64_t> ids;   // node IDs, column order
  std::size_t steps = 0;           // T
  std::size_t nodes = 0;           // N
  lsda::Reals x, y, z;             // T rows, model length unit (see slot); as read, not copied
  double last_stored_time = 0;     // before the cut at max_time
  std::vector<std::string> files;  // the binout files read
  // The solver's global statistics up to the last evaluated time, read in
  // the same pass; none when the binout holds no glstat.
  std::optional<GlstatRecord> glstat;
  // Empty when x, y and z hold all N columns; otherwise the position of each
  // column in their rows, kUnread for the columns that were not read.
  static constexpr std::uint32_t kUnread = 0xffffffff;
  std::vector<std::uint32_t> slot;
  std::size_t columns_read = 0;  // row width of x, y and z when slot is given

  double at(const lsda::Reals& a, std::size_t step, std::size_t column) const {
    if (slot.empty()) return a[step * nodes + column];
    const std::uint32_t s = slot[column];
    if (s == kUnread) unread(column);
    return a[step * columns_read + s];
  }

 private:
  [[noreturn]] void unread(std::size_t column) const;
};

// Opens the run's binout (unless `opened`, the run's binout opened before,
// is given) and reads time, ids and coordinates, and glstat's energies, in
// one pass, cut to the step count of max_time. With wanted_ids, only the coordinates of the columns
// of those IDs (first occurrences) are read; IDs missing from the run are left to the lookups that
// need them.
// glstat's variables are those `use` needs; an `opened` binout was opened
// for the evaluation's (the health check's).
RunData load_simulation_data(const std::string& folder_path, double max_time,
                             const std::vector<std::int64_t>* wanted_ids = nullptr,
                             const Binout* opened = nullptr, GlstatUse use = GlstatUse::Health);

// Opens the run's binout and, unless its files are in memory already, asks
// the system to start reading what load_simulation_data will read; returns
// the open binout for that load, so that it is not opened twice. Null when
// the files could not be opened; problems are left for the load to report.
std::shared_ptr<const Binout> prefetch_simulation_data(const std::string& folder_path) noexcept;

// Number of leading steps evaluated for max_time.
std::size_t step_count(const std::vector<double>& times, double max_time);

}  // namespace sm
