// The settings of an evaluation of a batch's runs, as the tests make them:
// the runs of the folder `folder`, its one key file model.key, up to
// `max_time`. Tests add their labels, band and the rest.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "inputs/analysis_settings.h"

namespace sm::test {

inline AnalysisSettings batch_settings(const std::string& folder, std::vector<std::int64_t> runs,
                                       double max_time) {
  AnalysisSettings s;
  s.one_sim_run = false;
  s.multi_sim_direc = folder;
  s.multi_sim_indices = std::move(runs);
  s.has_same_keyfile = true;
  s.same_keyfile_path = folder + "/model.key";
  s.max_time = max_time;
  return s;
}

}  // namespace sm::test
