// The nodal histories of one run, cut at the maximal time, with node lookups
// and the local frame of three reference nodes.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "binout/lsda_types.h"

namespace sm {

class Binout;

inline constexpr std::int64_t kOriginId = 99999900;
inline constexpr std::int64_t kYEndId = 99999901;
inline constexpr std::int64_t kZEndId = 99999902;

struct RunData {
  std::vector<double> times;       // evaluated steps, time unit of the binout
  std::vector<std::int64_t> ids;   // node IDs, column order
  std::size_t steps = 0;           // T
  std::size_t nodes = 0;           // N
  lsda::Reals x, y, z;             // T rows, model length unit (see slot); as read, not copied
  double last_stored_time = 0;     // before the cut at max_time
  std::vector<std::string> files;  // the binout files read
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

// The binout file pattern of a run folder.
std::string binout_pattern(const std::string& folder_path);
// The files the pattern matches; with the solver's unprefixed names
// ("binout*") only regular files, since a folder such as binout_old/ matches too.
std::vector<std::string> binout_files(const std::string& folder_path);

// "" when the numbered files of a binout set (name0000, name0001, ...) follow
// each other; otherwise a sentence naming the first missing file.
std::string binout_numbering_gap(const std::vector<std::string>& files);

// Opens the run's binout (unless `opened`, the run's binout opened before,
// is given) and reads time, ids and coordinates in one pass, cut to the step
// count of max_time. With wanted_ids, only the coordinates of the columns of
// those IDs (first occurrences) are read; IDs missing from the run are left
// to the lookups that need them.
RunData load_simulation_data(const std::string& folder_path, double max_time,
                             const std::vector<std::int64_t>* wanted_ids = nullptr,
                             const Binout* opened = nullptr);

// Opens the run's binout and, unless its files are in memory already, asks
// the system to start reading what load_simulation_data will read; returns
// the open binout for that load, so that it is not opened twice. Null when
// the files could not be opened; problems are left for the load to report.
std::shared_ptr<const Binout> prefetch_simulation_data(const std::string& folder_path) noexcept;

// Number of leading steps evaluated for max_time.
std::size_t step_count(const std::vector<double>& times, double max_time);

// Column of the first occurrence of a node ID, or npos.
std::size_t column_of(const std::vector<std::int64_t>& ids, std::int64_t id);

std::array<std::size_t, 2> get_ASIS_indices(const std::vector<std::int64_t>& ids,
                                            std::int64_t l_asis, std::int64_t r_asis);
std::vector<std::size_t> get_belt_node_indices(const std::vector<std::int64_t>& ids,
                                               const std::vector<std::int64_t>& belt);
// Columns of the origin, y-end and z-end nodes.
std::array<std::size_t, 3> get_local_CoSy(const std::vector<std::int64_t>& ids);

// Local coordinates (T x columns.size() each) of the given columns: per step,
// R^-1 (p - origin) with R = [y x z | y | z] from the reference columns.
struct LocalPoints {
  std::size_t count = 0;  // columns
  // Step by column; every value is written by global_to_local (not zeroed first).
  std::unique_ptr<double[]> x, y, z;
};
LocalPoints global_to_local(const RunData& run, const std::array<std::size_t, 3>& frame,
                            const std::vector<std::size_t>& columns);

}  // namespace sm
