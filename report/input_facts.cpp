/*
 * Collects what an evaluation read from disk, for a report to show. The request's settings give
 * the run folders, each folder gives its binout files, and workers then fill in each file's facts
 * in place. The workers share an index, a count and the first failure, which is rethrown on the
 * calling thread after the thread group's scope has ended. Keyword, label, pretensioning and
 * design files follow on the calling thread and are hashed whatever `hash_binouts` says.
 */
#include "report/input_facts.h"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>

#include "base/threads.h"
#include "report/sha256.h"
#include "runs/run_files.h"
#include "runs/run_folders.h"
#include "runs/simulation_data.h"

namespace sm {

namespace fs = std::filesystem;

FileFacts file_facts(const std::string& path, bool hash, const std::atomic<bool>* cancel) {
  FileFacts f;
  f.path = path;
  std::error_code ec;
  // The error_code forms do not throw: a size that cannot be read becomes 0, a time that cannot be
  // read leaves `modified` empty. With `hash`, a file that cannot be opened still ends in
  // sha256_of_file's IOError.
  f.size = fs::file_size(path, ec);
  if (ec) f.size = 0;
  const auto written = fs::last_write_time(path, ec);
  if (!ec) {
    const auto utc = std::chrono::time_point_cast<std::chrono::seconds>(
        std::chrono::file_clock::to_sys(written));
    f.modified = fmt::format("{:%Y-%m-%dT%H:%M:%SZ}", utc);
  }
  if (hash) f.sha256 = sha256_of_file(path, cancel);
  return f;
}

InputFacts gather_input_facts(const EvaluationRequest& request, bool hash_binouts, int jobs,
                              const std::function<void(int, int)>& progress,
                              const std::atomic<bool>* cancel) {
  const AnalysisSettings& s = request.settings;
  InputFacts facts;
  std::vector<std::pair<std::int64_t, std::string>> folders;
  if (s.one_sim_run.value_or(false)) {
    folders.emplace_back(0, s.one_sim_direc.value_or(""));
  } else {
    facts.parent_folder = s.multi_sim_direc.value_or("");
    facts.runs = s.multi_sim_indices.value_or(std::vector<std::int64_t>{});
    const RunFolders found(facts.parent_folder);
    for (const std::int64_t run : facts.runs) folders.emplace_back(run, found.find(run));
  }
  // Every binout file once, hashed on several threads when asked.
  std::vector<FileFacts*> binouts;
  for (const auto& [run, folder] : folders) {
    RunInputs in{run, folder, {}};
    for (const std::string& file : binout_files(folder)) in.binout.push_back({file, 0, "", ""});
    facts.run_inputs.push_back(std::move(in));
  }
  // Pointers are taken only once the lists are complete: a later push_back into a binout list
  // could move its elements and leave them dangling.
  for (RunInputs& in : facts.run_inputs)
    for (FileFacts& f : in.binout) binouts.push_back(&f);
  std::atomic<std::size_t> next{0};
  std::atomic<int> done{0};
  std::mutex lock;
  std::exception_ptr failure;
  const auto worker = [&] {
    // next++ hands each index to one worker, so no two write the same FileFacts.
    for (std::size_t i = next++; i < binouts.size(); i = next++) {
      try {
        *binouts[i] = file_facts(binouts[i]->path, hash_binouts, cancel);
      } catch (...) {
        // The first failure is kept; the loop goes on, and a failed file still counts as progress.
        const std::lock_guard guard(lock);
        if (!failure) failure = std::current_exception();
      }
      if (progress) {
        const std::lock_guard guard(lock);
        progress(++done, static_cast<int>(binouts.size()));
      }
    }
  };
  // The calling thread works too: when hashing, 4 jobs start 3 threads, and 1, 0 or fewer start
  // none.
  const int workers = hash_binouts ? std::max(1, jobs) : 1;
  {
    ThreadGroup threads;
    try {
      for (int j = 1; j < workers; ++j) threads.start(worker);
    } catch (...) {
      next = binouts.size();  // the workers started stop after their file
      throw;
    }
    worker();
  }
  if (failure) std::rethrow_exception(failure);

  if (s.has_same_keyfile.value_or(false)) {
    if (s.same_keyfile_path) facts.keyword_files.push_back(file_facts(*s.same_keyfile_path, true));
  } else if (s.diff_keyfile_common_name) {
    for (const RunInputs& in : facts.run_inputs)
      for (const std::string& key : keyword_files(in.folder, *s.diff_keyfile_common_name))
        facts.keyword_files.push_back(file_facts(key, true));
  }
  if (s.true_data_file) facts.label_files.push_back(file_facts(*s.true_data_file, true));
  if (request.pretensioning_time_excel_file)
    facts.pretensioning_files.push_back(file_facts(*request.pretensioning_time_excel_file, true));
  if (!request.design_file.empty())
    facts.design_files.push_back(file_facts(request.design_file, true));
  return facts;
}

}  // namespace sm
