/*
 * Turns each run's distance histories into CSV text and writes one file per run through a single
 * output transaction. Nothing is committed until every run's text is written, so an exception on
 * the way leaves the loop before the commit.
 */
#include "results/distance_curves.h"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "base/errors.h"
#include "base/output_transaction.h"
#include "base/write_all.h"

namespace sm {

std::string distance_curves_name(std::int64_t run) {
  return fmt::format("run_{}_distances.csv", run);
}

std::string distance_curves_csv(const RunRecord& r) {
  // The shortest history sets the line count: 100 times with 98 left and 100 right distances give
  // 98 lines.
  const std::size_t steps = std::min({r.times.size(), r.left.size(), r.right.size()});
  // The node columns need both lists as long as `times`. As `steps` is never above that length,
  // index k stays inside them.
  const bool with_nodes =
      r.left_nodes.size() == r.times.size() && r.right_nodes.size() == r.times.size();
  std::string text = with_nodes ? "time,left,right,left_node,right_node\n" : "time,left,right\n";
  for (std::size_t k = 0; k < steps; ++k) {
    text += fmt::format("{},{},{}", r.times[k], r.left[k], r.right[k]);
    if (with_nodes) text += fmt::format(",{},{}", r.left_nodes[k], r.right_nodes[k]);
    text += "\n";
  }
  return text;
}

std::vector<std::string> write_distance_curves(const std::string& dir,
                                               const std::vector<RunRecord>& records,
                                               const std::atomic<bool>* cancel,
                                               const InputFiles* inputs) {
  const std::filesystem::path folder(dir);
  OutputTransaction out;
  if (inputs != nullptr) out.protect(*inputs);
  out.make_folder(folder);
  std::set<std::int64_t> runs;
  for (const RunRecord& r : records) {
    // The first record of a run wins; a later one with the same number is skipped, even if its
    // histories differ.
    if (!runs.insert(r.row.run).second) continue;  // a run listed twice has one file
    const std::filesystem::path target = folder / distance_curves_name(r.row.run);
    const std::string temp =
        out.add(target, fmt::format("the distance histories of run {}", r.row.run));
    write_file(temp, distance_curves_csv(r), target.string());
    // Asked after each file, so a cancel during the last one still prevents the commit.
    if (cancel != nullptr && cancel->load()) throw Cancelled("Saving cancelled.");
  }
  return out.commit();
}

}  // namespace sm
