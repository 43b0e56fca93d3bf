/*
 * Finds a run folder's binout files, reads the node histories from them and turns selected nodes
 * into a local frame. A load goes from the file pattern to the file list, the opened nodout
 * tables, the wanted columns and the step cut, and ends in a RunData. The lookups then translate
 * node IDs into columns of that run, and global_to_local reads those columns through RunData::at,
 * so a column left out of the load makes it throw. A prefetch opens the same tables, and its
 * result can be handed to the load.
 */
#include "runs/simulation_data.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <unordered_map>

#include "base/errors.h"
#include "binout/binout.h"
#include "binout/diskfile.h"
#include "binout/file_pattern.h"
#include "binout/storage.h"

namespace sm {

namespace {

namespace fs = std::filesystem;

// A folder or file name as a pattern that matches only itself.
std::string escape_pattern(const std::string& text) {
  std::string out;
  for (const char c : text) {
    // Brackets make a class of one character, so "a*b" becomes "a[*]b". A "]" on its own is
    // literal in a pattern and stays as it is.
    if (c == '*' || c == '?' || c == '[') {
      out += '[';
      out += c;
      out += ']';
    } else {
      out += c;
    }
  }
  return out;
}

// The first `count` values (at most all) of an array as doubles: reals are
// taken over, since a copy of a run's coordinates costs as much as decoding them.
lsda::Reals take_reals(Array& a, std::size_t count) {
  // The move takes the values out of the array, so an array can be taken only once.
  if (auto* reals = std::get_if<lsda::Reals>(&a.data)) {
    lsda::Reals out = std::move(*reals);
    out.resize(std::min(count, out.size()));
    return out;
  }
  lsda::Reals out;
  std::visit(
      [&](const auto& v) {
        const std::size_t n = std::min(count, v.size());
        out.resize(n);
        std::transform(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(n), out.begin(),
                       [](auto x) { return static_cast<double>(x); });
      },
      a.data);
  return out;
}

}  // namespace

std::string binout_pattern(const std::string& folder_path) {
  std::vector<std::string> names;
  std::error_code ec;
  // The error-code overloads do not throw: a failure to open the folder or to advance ends the
  // loop with ec set, and the check below turns it into an exception.
  for (fs::directory_iterator it(folder_path, ec), end; !ec && it != end; it.increment(ec)) {
    names.push_back(it->path().filename().string());
  }
  if (ec) {
    // A folder that does not exist gets its own error type, apart from one that exists but cannot
    // be listed.
    if (!fs::exists(folder_path)) {
      throw FileNotFoundError(fmt::format("No such file or directory: '{}'", folder_path));
    }
    throw IOError(fmt::format("cannot list {}: {}", folder_path, ec.message()));
  }
  // Name order, so that the result does not depend on the file system.
  std::sort(names.begin(), names.end());
  const auto first = std::find_if(names.begin(), names.end(), [](const std::string& n) {
    return n.find("binout") != std::string::npos;
  });
  if (first == names.end())
    throw FileNotFoundError(fmt::format("No binout file found in {}.", folder_path));
  // Joining with "" adds the trailing separator. The folder is escaped too, so that a path such as
  // runs/a[1] matches itself and not runs/a1.
  const std::string folder = escape_pattern((fs::path(folder_path) / "").string());
  // The solver's default names (binout, binout0000, binout%001) carry no job name.
  if (first->rfind("binout", 0) == 0) return folder + "binout*";
  // The name is cut at its last dot to get the job name: "job.v2.binout0001" gives "job.v2" and
  // the pattern "job.v2.binout*", which also takes in the files numbered after it.
  const auto dot = first->rfind('.');
  const std::string base = dot == std::string::npos ? *first : first->substr(0, dot);
  return folder + escape_pattern(base) + ".binout*";
}

std::vector<std::string> binout_files(const std::string& folder_path) {
  const std::string pattern = binout_pattern(folder_path);
  std::vector<std::string> files = match_files(pattern);
  if (fs::path(pattern).filename() == "binout*") {
    std::erase_if(files, [](const std::string& f) {
      // With an error code, an entry whose type cannot be determined counts as not regular and is
      // dropped instead of ending the listing with an exception.
      std::error_code ec;
      return !fs::is_regular_file(f, ec);
    });
  }
  return files;
}

// Compares neighbours in number order, so only a hole between two present files is reported; the
// lowest number may be anything, and equal numbers pass.
std::string binout_numbering_gap(const std::vector<std::string>& files) {
  struct Numbered {
    std::uint64_t number;
    std::string name;
  };
  std::vector<Numbered> numbered;
  for (const std::string& file : files) {
    const std::string name = fs::path(file).filename().string();
    const auto at = name.rfind("binout");
    if (at == std::string::npos) continue;
    const std::string suffix = name.substr(at + 6);
    // Nine digits at most keep std::stoull well within range, and the digit test keeps it from
    // throwing on other suffixes.
    if (suffix.empty() || suffix.size() > 9 ||
        suffix.find_first_not_of("0123456789") != std::string::npos)
      continue;  // the base file and "%" continuations carry no number
    numbered.push_back({std::stoull(suffix), name});
  }
  std::sort(numbered.begin(), numbered.end(),
            [](const Numbered& a, const Numbered& b) { return a.number < b.number; });
  for (std::size_t i = 1; i < numbered.size(); ++i) {
    const Numbered& a = numbered[i - 1];
    const Numbered& b = numbered[i];
    // For binout0001 followed by binout0004, 4 is greater than 2, so binout0002 is named: the
    // first missing number, padded to the width of the later file's digits. Further holes are not
    // listed.
    if (b.number > a.number + 1) {
      const std::string digits = b.name.substr(b.name.rfind("binout") + 6);
      const std::string missing = b.name.substr(0, b.name.size() - digits.size()) +
                                  fmt::format("{:0{}}", a.number + 1, digits.size());
      return fmt::format("the binout files jump from {} to {}; {} is missing", a.name, b.name,
                         missing);
    }
  }
  return "";
}

// The first interval stands for the whole run, and the step at time index 0 counts too: with dt
// 0.5 and max_time 2 the quotient is 4, which gives 5 steps.
std::size_t step_count(const std::vector<double>& times, double max_time) {
  if (times.size() < 2) {
    throw ValueError(fmt::format(
        "The binout holds {} output time(s); at least two are needed to form a time step.",
        times.size()));
  }
  const double dt = times[1] - times[0];
  // Written as a negation so that NaN fails as well, which "dt <= 0" would let through; the test
  // of max_time does the same.
  if (!(dt > 0))
    throw ValueError(fmt::format("The time step of the binout is {}; it must be positive.", dt));
  if (!(max_time >= 0))
    throw ValueError(fmt::format("The maximal time {} must not be negative.", max_time));
  // The comparison with the stored times is made in double, before the cast: an infinite or huge
  // max_time then selects every stored step, where casting it to an integer would be undefined.
  const double steps = std::trunc(max_time / dt) + 1;
  return steps >= static_cast<double>(times.size()) ? times.size()
                                                    : static_cast<std::size_t>(steps);
}

// Reached from RunData::at when the column's slot is kUnread. Without that check the marker would
// be used as an offset far outside the row.
void RunData::unread(std::size_t column) const {
  throw LookupError(fmt::format("The coordinates of node column {} were not read.", column));
}

namespace {

// Sorted columns of the first occurrences of the wanted IDs present in ids.
std::vector<std::size_t> columns_of(const std::vector<std::int64_t>& ids,
                                    const std::vector<std::int64_t>& wanted) {
  // Here npos means "wanted but not found yet". A wanted ID given twice makes one entry, so its
  // column is not read twice.
  std::unordered_map<std::int64_t, std::size_t> first;
  first.reserve(wanted.size());
  for (const std::int64_t id : wanted) first.emplace(id, std::string::npos);
  // Only the first column of a repeated ID is kept, the same choice column_of and
  // get_belt_node_indices make; otherwise a lookup could return a column that was not read. With
  // ids 7, 5, 7, 9 and wanted 9, 7 the columns are 0 and 3.
  for (std::size_t i = 0; i < ids.size(); ++i) {
    const auto it = first.find(ids[i]);
    if (it != first.end() && it->second == std::string::npos) it->second = i;
  }
  std::vector<std::size_t> columns;
  for (const auto& [id, column] : first) {
    if (column != std::string::npos) columns.push_back(column);
  }
  // The map's iteration order is unspecified; sorting gives the columns, and with them the slots,
  // a fixed ascending order.
  std::sort(columns.begin(), columns.end());
  return columns;
}

// A run's binout as its load reads it: of nodout, the node IDs, times and
// coordinates alone. The other databases' symbols and those of nodout's
// other variables are not built.
std::unique_ptr<Binout> open_nodout(const std::vector<std::string>& files) {
  // Both the prefetch and the load open through here. The names must cover whatever
  // load_simulation_data reads, since a binout opened ahead is used as it is.
  return std::make_unique<Binout>(
      files, std::vector<std::string>{"nodout"},
      std::vector<std::string>{"ids", "time", "x_coordinate", "y_coordinate", "z_coordinate"});
}

}  // namespace

std::shared_ptr<const Binout> prefetch_simulation_data(const std::string& folder_path) noexcept {
  try {
    const std::vector<std::string> files = binout_files(folder_path);
    // Told before opening, which reads the tables into memory. The states of
    // files read before need no asking for.
    const bool in_memory = std::all_of(files.begin(), files.end(), lsda::looks_in_memory);
    // Opened even when in memory: the walk over the tables is much of a warm
    // run's time, and here it is done on a core of its own.
    std::shared_ptr<const Binout> binout = open_nodout(files);
    if (!in_memory)
      binout->prefetch_states({"nodout"}, {"x_coordinate", "y_coordinate", "z_coordinate"});
    return binout;
  } catch (...) {  // NOLINT(bugprone-empty-catch): the load reports it
    return nullptr;
  }
}

RunData load_simulation_data(const std::string& folder_path, double max_time,
                             const std::vector<std::int64_t>* wanted_ids, const Binout* opened) {
  std::unique_ptr<Binout> own;
  // own keeps a binout opened here alive until the function returns; one passed in stays the
  // caller's, and folder_path is then not looked at.
  if (opened == nullptr) opened = (own = open_nodout(binout_files(folder_path))).get();
  const Binout& binout = *opened;
  RunData run;
  run.files = binout.filelist();
  const ReadResult ids = binout.read({"nodout", "ids"});
  const auto* id_array = std::get_if<Array>(&ids);
  const auto* id_values = id_array != nullptr ? id_array->ints() : nullptr;
  if (id_values == nullptr) throw ValueError("The nodout node IDs are not whole numbers.");
  run.ids = *id_values;
  run.nodes = run.ids.size();
  std::vector<std::size_t> columns;
  if (wanted_ids != nullptr) {
    columns = columns_of(run.ids, *wanted_ids);
    // Maps each model column to its place in the shortened rows: with 4 nodes and columns 0 and 3
    // read, slot is 0, kUnread, kUnread, 1 and columns_read is 2.
    run.slot.assign(run.nodes, RunData::kUnread);
    for (std::size_t j = 0; j < columns.size(); ++j)
      run.slot[columns[j]] = static_cast<std::uint32_t>(j);
    run.columns_read = columns.size();
  }
  // The order of the names fixes the indices used below: the times are arrays[0], and x, y and z
  // are arrays[1] to arrays[3].
  auto arrays =
      binout.read_states({"nodout"}, {"time", "x_coordinate", "y_coordinate", "z_coordinate"},
                         wanted_ids != nullptr ? &columns : nullptr);
  const lsda::Reals read_times = take_reals(arrays[0], arrays[0].size());
  const std::vector<double> all_times(read_times.begin(), read_times.end());
  // The cut is worked out from the full list of times, which must stay whole: its size is what the
  // coordinate arrays are checked against, and its last entry becomes last_stored_time.
  const std::size_t steps = step_count(all_times, max_time);
  run.times.assign(all_times.begin(), all_times.begin() + static_cast<std::ptrdiff_t>(steps));
  run.last_stored_time = all_times.back();
  run.steps = steps;
  // The row width of the values just read, which is smaller than the node count when only wanted
  // columns were asked for.
  const std::size_t width = wanted_ids != nullptr ? columns.size() : run.nodes;
  const char* names[] = {"x", "y", "z"};
  lsda::Reals* out[] = {&run.x, &run.y, &run.z};
  for (int k = 0; k < 3; ++k) {
    Array& a = arrays[static_cast<std::size_t>(k) + 1];
    // There must be one row per stored time, and the stored width must equal the number of IDs
    // even when only some columns were read. A run with a single node may come as a
    // one-dimensional array, hence the exception for it.
    if (a.rows() != all_times.size() || a.stored_columns != run.nodes ||
        (run.nodes != 1 && a.ndim() != 2)) {
      throw ValueError(
          fmt::format("The nodout {} coordinates hold {} states of {} nodes, but the binout has {} "
                      "times and {} node IDs; "
                      "a state without time or coordinates would misalign them.",
                      names[k], a.rows(), a.stored_columns, all_times.size(), run.nodes));
    }
    // Rows follow each other step by step, so cutting the flat array keeps the leading steps: 3
    // steps of 2 columns are its first 6 values.
    lsda::Reals values = take_reals(a, steps * width);
    // Checked after the cut, so a NaN or infinity in a state beyond max_time, or in a column that
    // was not read, does not reject the run.
    for (const double v : values) {
      if (!std::isfinite(v))
        throw ValueError(fmt::format("The nodout {} coordinates hold {}.", names[k], v));
    }
    *out[k] = std::move(values);
  }
  return run;
}

// A linear search, fit for a few lookups; for whole belts get_belt_node_indices builds a map
// instead.
std::size_t column_of(const std::vector<std::int64_t>& ids, std::int64_t id) {
  const auto it = std::find(ids.begin(), ids.end(), id);
  return it == ids.end() ? std::string::npos : static_cast<std::size_t>(it - ids.begin());
}

// Returns the left column first, then the right one. The first ID that is missing ends the lookup
// with an error, so npos never reaches a caller.
std::array<std::size_t, 2> get_ASIS_indices(const std::vector<std::int64_t>& ids,
                                            std::int64_t l_asis, std::int64_t r_asis) {
  std::array<std::size_t, 2> out{};
  const std::int64_t wanted[] = {l_asis, r_asis};
  for (int i = 0; i < 2; ++i) {
    out[static_cast<std::size_t>(i)] = column_of(ids, wanted[i]);
    if (out[static_cast<std::size_t>(i)] == std::string::npos) {
      throw ValueError(
          fmt::format("ASIS node ID {} not found in node_ids of the binout files.", wanted[i]));
    }
  }
  return out;
}

std::vector<std::size_t> get_belt_node_indices(const std::vector<std::int64_t>& ids,
                                               const std::vector<std::int64_t>& belt) {
  // One pass over the IDs into a map keeps this linear for large models.
  std::unordered_map<std::int64_t, std::size_t> first;
  first.reserve(ids.size());
  // emplace leaves an existing entry alone, so a repeated ID keeps its first column.
  for (std::size_t i = 0; i < ids.size(); ++i) first.emplace(ids[i], i);
  std::vector<std::size_t> out;
  out.reserve(belt.size());
  // The result follows the order of belt, repeats included, so that position k in it belongs to
  // belt[k].
  for (const std::int64_t id : belt) {
    const auto it = first.find(id);
    if (it == first.end())
      throw ValueError(fmt::format("Belt node ID {} not found in node_ids.", id));
    out.push_back(it->second);
  }
  return out;
}

// The order origin, y end, z end is the one global_to_local expects in its frame argument.
std::array<std::size_t, 3> get_local_CoSy(const std::vector<std::int64_t>& ids) {
  const std::pair<std::int64_t, const char*> nodes[] = {
      {kOriginId, "Origin"}, {kYEndId, "Y end"}, {kZEndId, "Z end"}};
  std::array<std::size_t, 3> out{};
  for (std::size_t i = 0; i < 3; ++i) {
    out[i] = column_of(ids, nodes[i].first);
    if (out[i] == std::string::npos) {
      throw ValueError(fmt::format("{} node ID {} not found in node_ids of the binout files.",
                                   nodes[i].second, nodes[i].first));
    }
  }
  return out;
}

LocalPoints global_to_local(const RunData& run, const std::array<std::size_t, 3>& frame,
                            const std::vector<std::size_t>& columns) {
  LocalPoints out;
  out.count = columns.size();
  const std::size_t n = run.steps * columns.size();
  out.x = std::make_unique_for_overwrite<double[]>(n);
  out.y = std::make_unique_for_overwrite<double[]>(n);
  out.z = std::make_unique_for_overwrite<double[]>(n);
  for (std::size_t t = 0; t < run.steps; ++t) {
    // The frame is built anew at each step, since the reference nodes may move. Their columns must
    // be among those read, or at throws.
    const double o[3] = {run.at(run.x, t, frame[0]), run.at(run.y, t, frame[0]),
                         run.at(run.z, t, frame[0])};
    double ey[3] = {run.at(run.x, t, frame[1]) - o[0], run.at(run.y, t, frame[1]) - o[1],
                    run.at(run.z, t, frame[1]) - o[2]};
    double ez[3] = {run.at(run.x, t, frame[2]) - o[0], run.at(run.y, t, frame[2]) - o[1],
                    run.at(run.z, t, frame[2]) - o[2]};
    const double ly = std::sqrt(ey[0] * ey[0] + ey[1] * ey[1] + ey[2] * ey[2]);
    const double lz = std::sqrt(ez[0] * ez[0] + ez[1] * ez[1] + ez[2] * ez[2]);
    // Tested before the division below, which would otherwise fill the axis with NaN. Only an
    // exact zero is caught here.
    if (ly == 0 || lz == 0) {
      throw ValueError(
          fmt::format("The local frame has a zero-length {} axis at time {}: its end node "
                      "coincides with the origin node.",
                      ly == 0 ? "y" : "z", run.times[t]));
    }
    for (double& v : ey) v /= ly;
    for (double& v : ez) v /= lz;
    // x is the cross product of the unit vectors y and z. It is not normalised: its length is the
    // sine of the angle between them, 1 for a right angle.
    const double ex[3] = {ey[1] * ez[2] - ey[2] * ez[1], ey[2] * ez[0] - ey[0] * ez[2],
                          ey[0] * ez[1] - ey[1] * ez[0]};
    // R has the columns x, y, z; its general inverse by cofactors.
    const double r[3][3] = {{ex[0], ey[0], ez[0]}, {ex[1], ey[1], ez[1]}, {ex[2], ey[2], ez[2]}};
    // Because x is y cross z, the determinant equals the squared length of x. The limit 1e-12
    // therefore corresponds to a sine of about 1e-6 between the y and z axes.
    const double det = r[0][0] * (r[1][1] * r[2][2] - r[1][2] * r[2][1]) -
                       r[0][1] * (r[1][0] * r[2][2] - r[1][2] * r[2][0]) +
                       r[0][2] * (r[1][0] * r[2][1] - r[1][1] * r[2][0]);
    if (std::fabs(det) < 1e-12) {
      throw ValueError(
          fmt::format("The local frame is degenerate at time {}: its y and z axes are parallel.",
                      run.times[t]));
    }
    // y and z need not be perpendicular, so the transpose would not do as the inverse. It depends
    // on the step alone and serves every point of that step.
    double inv[3][3];
    inv[0][0] = (r[1][1] * r[2][2] - r[1][2] * r[2][1]) / det;
    inv[0][1] = (r[0][2] * r[2][1] - r[0][1] * r[2][2]) / det;
    inv[0][2] = (r[0][1] * r[1][2] - r[0][2] * r[1][1]) / det;
    inv[1][0] = (r[1][2] * r[2][0] - r[1][0] * r[2][2]) / det;
    inv[1][1] = (r[0][0] * r[2][2] - r[0][2] * r[2][0]) / det;
    inv[1][2] = (r[0][2] * r[1][0] - r[0][0] * r[1][2]) / det;
    inv[2][0] = (r[1][0] * r[2][1] - r[1][1] * r[2][0]) / det;
    inv[2][1] = (r[0][1] * r[2][0] - r[0][0] * r[2][1]) / det;
    inv[2][2] = (r[0][0] * r[1][1] - r[0][1] * r[1][0]) / det;
    for (std::size_t k = 0; k < columns.size(); ++k) {
      const std::size_t c = columns[k];
      // With origin (1,0,0), y end (1,2,0) and z end (1,0,4) the axes are those of the global
      // frame, and the point (4,5,6) becomes (3,5,6).
      const double p[3] = {run.at(run.x, t, c) - o[0], run.at(run.y, t, c) - o[1],
                           run.at(run.z, t, c) - o[2]};
      const std::size_t i = t * columns.size() + k;
      out.x[i] = inv[0][0] * p[0] + inv[0][1] * p[1] + inv[0][2] * p[2];
      out.y[i] = inv[1][0] * p[0] + inv[1][1] * p[1] + inv[1][2] * p[2];
      out.z[i] = inv[2][0] * p[0] + inv[2][1] * p[1] + inv[2][2] * p[2];
    }
  }
  return out;
}

}  // namespace sm
