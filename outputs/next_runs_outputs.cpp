/*
 * Gathers the CSV, JSON and figure of the next runs in one OutputTransaction, writes each to the
 * path that add() returned, and commits last. An exception before the commit skips it.
 */
#include "outputs/next_runs_outputs.h"

#include <filesystem>

#include "base/output_transaction.h"
#include "base/write_all.h"
#include "figures/figure_drawer.h"
#include "study/design_figure.h"
#include "study/next_runs_output.h"

namespace sm {

std::vector<std::string> save_next_runs(const DesignStudy& study, const NextRuns& next,
                                        const std::string& csv_path, const std::string& json_path,
                                        const std::string& figure_path, const InputFiles& inputs,
                                        const std::atomic<bool>* cancel) {
  OutputTransaction out;
  out.protect(inputs);
  for (const std::string& path : {csv_path, json_path, figure_path}) {
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    // A bare name such as next.csv has an empty parent path, so there is no folder to make.
    if (!path.empty() && !parent.empty()) out.make_folder(parent);
  }
  const std::string csv = out.add(csv_path, "the next runs");
  // An empty string marks the JSON as not wanted and is tested again before writing.
  const std::string json = json_path.empty() ? "" : out.add(json_path, "the next runs' JSON");
  if (!figure_path.empty()) {
    std::vector<ProposedRun> proposed;
    for (const ProposedPoint& p : next.runs) proposed.push_back({p.run, p.x});
    const Figure figure = next_runs_figure(study, proposed, next.expected_misclassified);
    // The figure is passed by address, so it must live until this call returns.
    draw_figures({{&figure, out.add(figure_path, "the next runs' figure"), figure_path}}, cancel);
  }
  write_file(csv, next_runs_csv(next), csv_path);
  if (!json.empty()) write_file(json, next_runs_json(study, next), json_path);
  return out.commit();
}

}  // namespace sm
