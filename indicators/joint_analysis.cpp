/*
 * Turns the settings into a source of runs, then evaluates one run folder or a whole batch for
 * several indicators together. Each run is located and loaded once, and every indicator computes
 * its own record from the same data. The records collect in a grid of indicator by run position,
 * and only when all the runs are done does each indicator take its row of the grid and return its
 * superplot. The grid must have its full size before the first run starts, because runs write
 * straight into their slots.
 */
#include "indicators/joint_analysis.h"

#include <fmt/format.h>

#include <optional>

#include "base/errors.h"
#include "formats/keyword_file.h"
#include "indicators/base_indicator.h"
#include "indicators/batch_runner.h"
#include "runs/run_folders.h"
#include "runs/run_location.h"

namespace sm {

namespace {

// One run for every indicator: its keyword file when each run has its own,
// its nodal data once, then each indicator's computation.
void evaluate_run_for_all(const std::vector<BaseIndicator*>& indicators, std::int64_t run,
                          const std::string& folder, const RunSource& source,
                          const KeyFileNodes* common, const Binout* opened,
                          std::vector<std::vector<RunRecord>>& out, std::size_t index) {
  const RunLocation located = locate_run_in(run, folder, source, common);
  std::vector<RunWarning> warnings;
  for (const std::string& w : located.warnings)
    warnings.push_back({w,
                        fmt::format("have several keyword files containing \"{}\": the last by "
                                    "name counts",
                                    source.keyword_name),
                        std::to_string(run)});
  // The run's keyword files, then its binout files.
  std::vector<std::string> files = located.keyword_files;
  // From here on the context holds pointers into `located`, which therefore has to live until the
  // last indicator has computed.
  const KeyFileNodes* nodes = &located.nodes;
  RunContext ctx;
  ctx.run = run;
  ctx.folder_path = folder;
  ctx.l_ASIS = nodes->left_asis;
  ctx.r_ASIS = nodes->right_asis;
  ctx.belt_node_ids = &nodes->belt;
  ctx.opened = opened;
  RunRecord loaded;
  // The first indicator loads the data on behalf of all. `loaded` is only a scratch record: its
  // warnings and health are copied into each indicator's record below, and the rest of it is
  // dropped.
  const RunData data = indicators.front()->load_run(ctx, loaded);
  warnings.insert(warnings.end(), loaded.warnings.begin(), loaded.warnings.end());
  files.insert(files.end(), data.files.begin(), data.files.end());
  // One object for all the indicators of this run; the two local-frame ones ask it for the same
  // columns, belt nodes first and then the two ASIS.
  RunDerived derived;
  for (std::size_t k = 0; k < indicators.size(); ++k) {
    RunRecord record;
    record.warnings = warnings;
    record.files = files;
    record.row.health = loaded.row.health;
    indicators[k]->compute_run(ctx, data, derived, record);
    // Each run writes only its own index, so runs evaluated at the same time never touch the same
    // element.
    out[k][index] = std::move(record);
  }
}

}  // namespace

// An absent flag counts as false, so empty settings describe a batch in which each run has its own
// keyword file. Missing paths become empty strings here without complaint; run_joint_analysis is
// what refuses them.
RunSource run_source(const AnalysisSettings& s) {
  RunSource source;
  if (s.one_sim_run.value_or(false)) {
    source.one_run_folder = s.one_sim_direc.value_or("");
  } else {
    source.parent_folder = s.multi_sim_direc.value_or("");
  }
  if (s.has_same_keyfile.value_or(false)) {
    source.keyword_file = s.same_keyfile_path.value_or("");
  } else {
    source.keyword_name = s.diff_keyfile_common_name.value_or("");
  }
  return source;
}

std::vector<Figure> run_joint_analysis(const std::vector<BaseIndicator*>& indicators,
                                       const std::function<void(int done, int total)>& progress,
                                       const std::atomic<bool>* cancel) {
  if (indicators.empty()) return {};
  const AnalysisSettings& s = indicators.front()->settings();
  const RunSource source = run_source(s);
  KeyFileNodes common;
  if (s.has_same_keyfile.value_or(false)) {
    if (!s.same_keyfile_path) throw ValueError("No keyword file was given.");
    // The shared keyword file is read once, before any run, so an error in it stops the analysis
    // before run data is loaded.
    common = extract_nodes_ids_from_key_file(*s.same_keyfile_path, cancel);
  } else if (!s.diff_keyfile_common_name) {
    throw ValueError("No common name part of the keyword files was given.");
  }
  // Null tells the runs that there is no shared file and that each has to find its own.
  const KeyFileNodes* shared = s.has_same_keyfile.value_or(false) ? &common : nullptr;

  std::vector<std::vector<RunRecord>> records(indicators.size());
  if (s.one_sim_run.value_or(false)) {
    if (!s.one_sim_direc) throw ValueError("No run folder was given.");
    // The single run does not go through run_batch, so this is its one check for cancelling before
    // the data is loaded.
    if (cancel != nullptr && cancel->load()) throw Cancelled("Evaluation cancelled.");
    for (auto& r : records) r.resize(1);
    // A single run goes by number 0, so a pretensioning map needs an entry for run 0 to serve it.
    evaluate_run_for_all(indicators, 0, *s.one_sim_direc, source, shared, nullptr, records, 0);
    if (progress) progress(1, 1);
  } else {
    const int n = indicators.front()->num_of_sim();
    // A general error, as the window has always shown it ("Analysis Error").
    if (n == 0) throw Error("No simulation run numbers were given for the batch.");
    if (!s.multi_sim_direc) throw ValueError("No parent folder of the run folders was given.");
    const RunFolders folders(*s.multi_sim_direc);
    const auto& runs = *s.multi_sim_indices;
    // Sized before the batch starts: growing a vector later would move records while other runs
    // write to them.
    for (auto& r : records) r.resize(static_cast<std::size_t>(n));
    BatchJob job;
    job.runs = n;
    job.jobs = s.jobs;
    // i is the position in the evaluation order, not the run number. With runs {7, 3}, i = 1
    // evaluates run 3 and fills index 1 of every indicator's records. The lambda captures locals
    // by reference, so they must outlive run_batch.
    job.evaluate = [&](int i, const Binout* opened) {
      const auto k = static_cast<std::size_t>(i);
      evaluate_run_for_all(indicators, runs[k], folders.find(runs[k]), source, shared, opened,
                           records, k);
    };
    job.folder = [&](int i) { return folders.find(runs[static_cast<std::size_t>(i)]); };
    job.progress = progress;
    job.cancel = cancel;
    run_batch(job);
  }
  std::vector<Figure> superplots;
  // Reached only if nothing threw, so a failed or cancelled evaluation hands no records to the
  // indicators.
  for (std::size_t k = 0; k < indicators.size(); ++k)
    superplots.push_back(indicators[k]->take_records(std::move(records[k])));
  return superplots;
}

}  // namespace sm
