/*
 * Settles a run's folder and nodes. locate_run finds the folder and hands over to locate_run_in,
 * where a shared keyword file takes precedence over the run's own.
 */
#include "runs/run_location.h"

#include "runs/run_folders.h"
#include "runs/run_keyword_nodes.h"

namespace sm {

RunLocation locate_run_in(std::int64_t run, const std::string& folder, const RunSource& source,
                          const KeyFileNodes* common) {
  RunLocation r;
  r.folder = folder;
  if (!source.keyword_file.empty()) {
    r.keyword_file = source.keyword_file;
    r.nodes = common != nullptr ? *common : extract_nodes_ids_from_key_file(source.keyword_file);
    return r;
  }
  r.nodes = run_keyword_nodes(run, folder, source.keyword_name, r.warnings, &r.keyword_files);
  // The last file is the one run_keyword_nodes took the nodes from; the two choices must stay in
  // step.
  if (!r.keyword_files.empty()) r.keyword_file = r.keyword_files.back();
  return r;
}

RunLocation locate_run(std::int64_t run, const RunSource& source) {
  const std::string folder = source.one_run_folder.empty()
                                 ? RunFolders(source.parent_folder).find(run)
                                 : source.one_run_folder;
  return locate_run_in(run, folder, source, nullptr);
}

}  // namespace sm
