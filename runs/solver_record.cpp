/*
 * Gathers a binout's file names, the end of its history and its glstat record from a single
 * read_states call. The nodout times are settled first, because with a max time they decide where
 * glstat is cut.
 */
#include "runs/solver_record.h"

#include "binout/binout.h"
#include "runs/run_files.h"
#include "runs/simulation_data.h"

namespace sm {

namespace {

std::vector<double> reals(const Array& a) {
  std::vector<double> out;
  std::visit([&](const auto& v) { out.assign(v.begin(), v.end()); }, a.data);
  return out;
}

}  // namespace

SolverRecord load_solver_record(const std::string& folder, std::optional<double> max_time,
                                GlstatUse use) {
  SolverRecord r;
  r.files = binout_files(folder);
  const Binout binout(r.files, {"nodout", "glstat"}, glstat_request(use));  // "time" among them
  std::vector<Binout::StateRequest> requests;
  const bool nodout = binout.has_directory({"nodout"});
  const bool glstat = binout.has_directory({"glstat"});
  if (nodout) requests.push_back({{"nodout"}, {"time"}, nullptr});
  if (glstat) requests.push_back({{"glstat"}, glstat_request(use), nullptr});
  if (requests.empty()) return r;
  std::vector<std::vector<Array>> read = binout.read_states(requests);
  double until = 0;
  const double* cut = nullptr;
  if (nodout) {
    const std::vector<double> times = reals(read[0][0]);
    if (!times.empty()) {
      // Taken before any cut, so it is the stored end even when max_time lies earlier.
      r.history_end = times.back();
      if (max_time) {
        until = times[step_count(times, *max_time) - 1];
        cut = &until;
      }
    }
  }
  if (glstat) {
    // Without a nodal history, glstat's states up to the max time.
    if (!nodout && max_time) {
      until = *max_time;
      cut = &until;
    }
    // The glstat request was pushed last, so its arrays are at the back whether or not nodout's
    // come before them. Without a max time, cut is still null here.
    r.glstat = glstat_record(read.back(), use, cut, r.files);
    if (!r.history_end) r.history_end = r.glstat->last_stored_time;
  }
  return r;
}

}  // namespace sm
