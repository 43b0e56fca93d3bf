#include "indicators/joint_analysis.h"

#include <fmt/format.h>

#include <optional>

#include "base/errors.h"
#include "formats/keyword_file.h"
#include "indicators/base_indicator.h"
#include "indicators/batch_runner.h"
#include "runs/run_folders.h"
#include "runs/run_keyword_nodes.h"

namespace sm {

namespace {

// One run for every indicator: its keyword file when each run has its own,
// its nodal data once, then each indicator's computation.
void evaluate_run_for_all(const std::vector<BaseIndicator*>& indicators, std::int64_t run,
                          const std::string& folder, const KeyFileNodes& common,
                          const Binout* opened, std::vector<std::vector<RunRecord>>& out,
                          std::size_t index) {
  const AnalysisSettings& s = indicators.front()->settings();
  std::vector<RunWarning> warnings;
  std::vector<std::string> files;  // the run's keyword files, then its binout files
  KeyFileNodes own;
  const KeyFileNodes* nodes = &common;
  if (!s.has_same_keyfile.value_or(false)) {
    std::vector<std::string> found;
    own = run_keyword_nodes(run, folder, *s.diff_keyfile_common_name, found, &files);
    for (std::string& w : found)
      warnings.push_back({std::move(w),
                          fmt::format("have several keyword files containing \"{}\": the last by "
                                      "name counts",
                                      *s.diff_keyfile_common_name),
                          std::to_string(run)});
    nodes = &own;
  }
  RunContext ctx;
  ctx.run = run;
  ctx.folder_path = folder;
  ctx.l_ASIS = nodes->left_asis;
  ctx.r_ASIS = nodes->right_asis;
  ctx.belt_node_ids = &nodes->belt;
  ctx.opened = opened;
  RunRecord loaded;
  const RunData data = indicators.front()->load_run(ctx, loaded);
  warnings.insert(warnings.end(), loaded.warnings.begin(), loaded.warnings.end());
  files.insert(files.end(), data.files.begin(), data.files.end());
  RunDerived derived;
  for (std::size_t k = 0; k < indicators.size(); ++k) {
    RunRecord record;
    record.warnings = warnings;
    record.files = files;
    indicators[k]->compute_run(ctx, data, derived, record);
    out[k][index] = std::move(record);
  }
}

}  // namespace

std::vector<Figure> run_joint_analysis(const std::vector<BaseIndicator*>& indicators,
                                       const std::function<void(int done, int total)>& progress,
                                       const std::atomic<bool>* cancel) {
  if (indicators.empty()) return {};
  const AnalysisSettings& s = indicators.front()->settings();
  KeyFileNodes common;
  if (s.has_same_keyfile.value_or(false)) {
    if (!s.same_keyfile_path) throw ValueError("No keyword file was given.");
    common = extract_nodes_ids_from_key_file(*s.same_keyfile_path, cancel);
  } else if (!s.diff_keyfile_common_name) {
    throw ValueError("No common name part of the keyword files was given.");
  }

  std::vector<std::vector<RunRecord>> records(indicators.size());
  if (s.one_sim_run.value_or(false)) {
    if (!s.one_sim_direc) throw ValueError("No run folder was given.");
    if (cancel != nullptr && cancel->load()) throw Cancelled("Evaluation cancelled.");
    for (auto& r : records) r.resize(1);
    evaluate_run_for_all(indicators, 0, *s.one_sim_direc, common, nullptr, records, 0);
    if (progress) progress(1, 1);
  } else {
    const int n = indicators.front()->num_of_sim();
    // A general error, as the window has always shown it ("Analysis Error").
    if (n == 0) throw Error("No simulation run numbers were given for the batch.");
    if (!s.multi_sim_direc) throw ValueError("No parent folder of the run folders was given.");
    const RunFolders folders(*s.multi_sim_direc);
    const auto& runs = *s.multi_sim_indices;
    for (auto& r : records) r.resize(static_cast<std::size_t>(n));
    BatchJob job;
    job.runs = n;
    job.jobs = s.jobs;
    job.evaluate = [&](int i, const Binout* opened) {
      const auto k = static_cast<std::size_t>(i);
      evaluate_run_for_all(indicators, runs[k], folders.find(runs[k]), common, opened, records, k);
    };
    job.folder = [&](int i) { return folders.find(runs[static_cast<std::size_t>(i)]); };
    job.progress = progress;
    job.cancel = cancel;
    run_batch(job);
  }
  std::vector<Figure> superplots;
  for (std::size_t k = 0; k < indicators.size(); ++k)
    superplots.push_back(indicators[k]->take_records(std::move(records[k])));
  return superplots;
}

}  // namespace sm
