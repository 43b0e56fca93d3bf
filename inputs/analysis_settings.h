// The inputs of every evaluation, as the window gathers them. An absent
// setting is an empty optional.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "inputs/health_limits.h"
#include "inputs/true_labels.h"

namespace sm {

struct AnalysisSettings {
  std::optional<bool> one_sim_run;
  std::optional<std::string> one_sim_direc;
  std::optional<std::string> multi_sim_direc;
  std::optional<std::vector<std::int64_t>> multi_sim_indices;  // evaluation order
  std::optional<bool> has_same_keyfile;
  std::optional<std::string> same_keyfile_path;
  std::optional<std::string> diff_keyfile_common_name;
  std::optional<LabelTable> true_data;
  std::optional<std::string> true_data_file;
  std::optional<double> max_time;  // time unit of the binout files
  std::optional<std::string> save_direc;
  bool has_critical_area = false;
  std::optional<double> pos_threshold;  // length unit of the model
  std::optional<double> neg_threshold;
  std::optional<double> x_min;
  std::optional<double> x_max;
  // Runs loaded and computed at once; results stay in evaluation order.
  int jobs = 1;
  // The health check of every run, and the runs the studies leave out by it.
  HealthLimits health_limits;
  HealthExclusion health_exclusion = kDefaultHealthExclusion;
};

}  // namespace sm
