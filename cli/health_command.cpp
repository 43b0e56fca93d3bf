/*
 * Turns the command line into one run folder or a list of numbered ones, checks each folder in
 * turn and prints the verdicts as a table, CSV or JSON. The option callback rejects bad usage
 * during parsing, so run_health can count on either run_dir being set, or parent_dir together with
 * a run list that parses. Printing starts after the last check, so a cancelled or failing check
 * leaves `out` empty.
 */
#include "cli/health_command.h"

#include <fmt/format.h>

#include <algorithm>

#include "base/errors.h"
#include "cli/health_options.h"
#include "health/check_run.h"
#include "inputs/run_numbers.h"
#include "results/health_table.h"
#include "runs/run_folders.h"

namespace sm::cli {

void add_health_options(CLI::App& c, HealthOptions& o) {
  auto* run_dir = c.add_option("--run-dir", o.run_dir, "The folder of one run (run number 0)");
  auto* parent =
      c.add_option("--parent-dir", o.parent_dir, "The parent folder of numbered run folders");
  auto* runs = c.add_option("--runs", o.runs, "Run numbers, e.g. \"1-5, 8\"");
  // --run-dir stands alone, while --parent-dir and --runs need each other: giving just one of that
  // pair is a usage error.
  run_dir->excludes(parent)->excludes(runs);
  parent->needs(runs);
  runs->needs(parent);
  c.add_option("--max-time", o.max_time,
               "Last simulation time checked, as evaluate --max-time (binout time unit)")
      ->check(CLI::NonNegativeNumber);
  // CLI11 runs the IsMember check before this function, so the optional that is dereferenced holds
  // a value.
  c.add_option_function<std::string>(
       "--format", [&o](const std::string& name) { o.format = *output_format_from(name); },
       "Output on standard output: table, csv or json")
      ->check(CLI::IsMember(output_format_names()));
  add_health_limit_options(c, o.limits);
  // Checked while the command line is parsed: bad usage exits 2, as CLI11's own.
  c.callback([&o] {
    if (o.run_dir.empty() && o.parent_dir.empty())
      throw CLI::ValidationError("--run-dir", "give --run-dir, or --parent-dir with --runs");
    if (!o.parent_dir.empty()) {
      // A trial parse whose result is dropped: it turns unreadable run numbers into a usage error.
      // run_health parses the same text again.
      try {
        (void)parse_input(o.runs);
      } catch (const ValueError& e) {
        throw CLI::ValidationError("--runs", e.what());
      }
    }
  });
}

void run_health(const HealthOptions& o, std::ostream& out, const std::atomic<bool>* cancel) {
  std::vector<std::pair<std::int64_t, std::string>> folders;
  if (!o.run_dir.empty()) {
    folders.emplace_back(0, o.run_dir);
  } else {
    std::vector<std::int64_t> runs = parse_input(o.runs);
    // Runs are checked and printed in ascending order, however they were typed: "8, 1-3" gives 1,
    // 2, 3, 8.
    std::stable_sort(runs.begin(), runs.end());
    const RunFolders found(o.parent_dir);
    for (const std::int64_t run : runs) folders.emplace_back(run, found.find(run));
  }
  std::vector<CheckedRun> checked;
  for (const auto& [run, folder] : folders) {
    // The flag is read between runs, so a check already under way finishes before the command
    // stops.
    if (cancel != nullptr && cancel->load()) throw Cancelled("Health check cancelled.");
    checked.push_back({run, check_run_health(folder, o.max_time, o.limits)});
  }
  switch (o.format) {
    case OutputFormat::Csv:
      out << health_csv(checked);
      return;
    case OutputFormat::Json:
      write_health_json(out, checked, o.limits);
      return;
    case OutputFormat::Table:
      break;
  }
  // The starting widths are the lengths of the headings "Run" and "Health". A longer entry widens
  // its column: run 12345 makes the first one 5 wide.
  std::size_t run_width = 3, verdict_width = 6;
  for (const CheckedRun& r : checked) {
    run_width = std::max(run_width, std::to_string(r.run).size());
    verdict_width = std::max(verdict_width, std::string(to_text(r.health.verdict)).size());
  }
  out << fmt::format("{:>{}}  {:<{}}  Reasons\n", "Run", run_width, "Health", verdict_width);
  for (const CheckedRun& r : checked) {
    // The verdict is padded to its column, so a row with an empty reasons text would end in
    // spaces; the loop below strips them.
    std::string line =
        fmt::format("{:>{}}  {:<{}}  {}", r.run, run_width, to_text(r.health.verdict),
                    verdict_width, reasons_text(r.health));
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out << line << '\n';
  }
  out << health_counts(checked) << '\n';
}

}  // namespace sm::cli
