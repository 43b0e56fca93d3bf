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
#include "runs/run_files.h"

namespace sm {

namespace {

namespace fs = std::filesystem;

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

const std::vector<std::string> kCoordinates = {"x_coordinate", "y_coordinate", "z_coordinate"};

// A run's binout as its load reads it: of nodout, the node IDs, times and
// coordinates alone, and glstat's energies. The other databases' symbols and
// those of nodout's other variables are not built.
std::unique_ptr<Binout> open_run(const std::vector<std::string>& files, GlstatUse use) {
  std::vector<std::string> variables = {"ids"};
  for (const std::string& v : glstat_request(use)) variables.push_back(v);  // "time" among them
  variables.insert(variables.end(), kCoordinates.begin(), kCoordinates.end());
  return std::make_unique<Binout>(files, std::vector<std::string>{"nodout", "glstat"}, variables);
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
    std::shared_ptr<const Binout> binout = open_run(files, GlstatUse::Health);
    if (!in_memory) {
      binout->prefetch_states({"nodout"}, kCoordinates);
      if (binout->has_directory({"glstat"}))
        binout->prefetch_states({"glstat"}, glstat_request(GlstatUse::Health));
    }
    return binout;
  } catch (...) {  // NOLINT(bugprone-empty-catch): the load reports it
    return nullptr;
  }
}

RunData load_simulation_data(const std::string& folder_path, double max_time,
                             const std::vector<std::int64_t>* wanted_ids, const Binout* opened,
                             GlstatUse use) {
  std::unique_ptr<Binout> own;
  if (opened == nullptr) opened = (own = open_run(binout_files(folder_path), use)).get();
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
    run.slot.assign(run.nodes, RunData::kUnread);
    for (std::size_t j = 0; j < columns.size(); ++j)
      run.slot[columns[j]] = static_cast<std::uint32_t>(j);
    run.columns_read = columns.size();
  }
  // glstat's states lie among nodout's: read in the same pass, a state of
  // each that lie close together come in one read.
  std::vector<Binout::StateRequest> requests = {
      {{"nodout"},
       {"time", "x_coordinate", "y_coordinate", "z_coordinate"},
       wanted_ids != nullptr ? &columns : nullptr}};
  const bool has_glstat = binout.has_directory({"glstat"});
  if (has_glstat) requests.push_back({{"glstat"}, glstat_request(use), nullptr});
  std::vector<std::vector<Array>> read = binout.read_states(requests);
  std::vector<Array>& arrays = read[0];
  const lsda::Reals read_times = take_reals(arrays[0], arrays[0].size());
  const std::vector<double> all_times(read_times.begin(), read_times.end());
  const std::size_t steps = step_count(all_times, max_time);
  run.times.assign(all_times.begin(), all_times.begin() + static_cast<std::ptrdiff_t>(steps));
  run.last_stored_time = all_times.back();
  run.steps = steps;
  const std::size_t width = wanted_ids != nullptr ? columns.size() : run.nodes;
  const char* names[] = {"x", "y", "z"};
  lsda::Reals* out[] = {&run.x, &run.y, &run.z};
  for (int k = 0; k < 3; ++k) {
    Array& a = arrays[static_cast<std::size_t>(k) + 1];
    if (a.rows() != all_times.size() || a.stored_columns != run.nodes ||
        (run.nodes != 1 && a.ndim() != 2)) {
      throw ValueError(
          fmt::format("The nodout {} coordinates hold {} states of {} nodes, but the binout has {} "
                      "times and {} node IDs; "
                      "a state without time or coordinates would misalign them.",
                      names[k], a.rows(), a.stored_columns, all_times.size(), run.nodes));
    }
    lsda::Reals values = take_reals(a, steps * width);
    for (const double v : values) {
      if (!std::isfinite(v))
        throw ValueError(fmt::format("The nodout {} coordinates hold {}.", names[k], v));
    }
    *out[k] = std::move(values);
  }
  if (has_glstat) run.glstat = glstat_record(read[1], use, &run.times.back(), run.files);
  return run;
}

}  // namespace sm
