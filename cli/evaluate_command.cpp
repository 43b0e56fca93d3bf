/*
 * Turns the command line of an evaluation into the structures that the evaluation works from.
 * add_evaluate_options binds the options to the fields of one EvaluateOptions and lets CLI11
 * refuse combinations that exclude each other. After the parse, make_request, indicator_kinds and
 * output_plan each derive their part from those fields without changing them. Checks that need the
 * list of runs, or that concern options of which one must be given, are made in make_request,
 * which throws.
 */
#include "cli/evaluate_command.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <thread>

#include "base/errors.h"
#include "base/threads.h"
#include "cli/health_options.h"
#include "inputs/run_numbers.h"

namespace sm::cli {

namespace {

std::int64_t whole(const std::string& text, const std::string& option) {
  std::int64_t v = 0;
  // The number must use up the whole text: "12a" stops at the "a" and is refused, as are a leading
  // space or plus sign and a value too large for 64 bits. A minus sign is accepted.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) {
    throw CLI::ValidationError(option, "'" + text + "' is not a whole run number");
  }
  return v;
}

// "RUN=VALUE" split at its first "=".
std::pair<std::int64_t, std::string> keyed(const std::string& text, const std::string& option) {
  const auto eq = text.find('=');
  if (eq == std::string::npos)
    throw CLI::ValidationError(option, "expected RUN=..., got '" + text + "'");
  // "3=1,0" gives run 3 and the value "1,0". The value may be empty here; the callers check it for
  // their own form.
  return {whole(text.substr(0, eq), option), text.substr(eq + 1)};
}

// The indicators' keys as the help lists them, joined by `separator`.
std::string indicator_keys(const char* separator, bool needing_pretensioning_only = false) {
  std::string text;
  for (const IndicatorInfo& i : indicator_table()) {
    if (needing_pretensioning_only && !i.needs_pretensioning) continue;
    text += (text.empty() ? "" : separator) + std::string(i.key);
  }
  return text;
}

}  // namespace

// CLI11 keeps references to the fields of `o`, and the callbacks capture it too, so `o` must
// outlive the parse of `c`. The fields hold what was typed only after that parse.
void add_evaluate_options(CLI::App& c, EvaluateOptions& o) {
  std::vector<std::string> choices;
  for (const IndicatorInfo& i : indicator_table()) choices.emplace_back(i.key);
  choices.emplace_back("all");
  // "all" only sets the flag: where the lookup finds no indicator, o.indicator keeps the value it
  // had, and make_request still reads it.
  c.add_option_function<std::string>(
       "--indicator",
       [&o](const std::string& key) {
         o.all_indicators = key == "all";
         if (const IndicatorInfo* i = indicator_by_key(key)) o.indicator = i->kind;
       },
       fmt::format("{}, or all (every one from one reading of each run; {} need pretensioning "
                   "times)",
                   indicator_keys(", "), indicator_keys(" and ", true)))
      ->check(CLI::IsMember(choices));
  auto* run_dir = c.add_option("--run-dir", o.run_dir, "The folder of one run");
  auto* parent =
      c.add_option("--parent-dir", o.parent_dir, "The parent folder of numbered run folders");
  auto* runs = c.add_option("--runs", o.runs, "Run numbers, e.g. \"1-5, 8\"");
  // One run's folder stands alone, while the parent folder and the run numbers come together. In
  // CLI11 an exclusion holds both ways but a need only one way, hence the two calls below. Giving
  // neither folder passes here and is refused in make_request.
  run_dir->excludes(parent)->excludes(runs);
  parent->needs(runs);
  runs->needs(parent);
  c.add_flag("--keep-order", o.keep_order, "Evaluate the runs in the typed order, not ascending");
  auto* key = c.add_option("--key", o.key, "One keyword file for all runs");
  auto* key_name =
      c.add_option("--key-name", o.key_name, "Common name part of each run folder's keyword file");
  key->excludes(key_name);
  c.add_option("--max-time", o.max_time, "Last simulation time evaluated (binout time unit)")
      ->required();
  c.add_option("--labels", o.labels, "True-label file (.csv or .xlsx)");
  c.add_option("--label", o.label, "Observed labels RUN=LEFT,RIGHT (1/0 or Yes/No); repeatable");
  auto* neg = c.add_option("--neg-threshold", o.neg_threshold, "Lower bound of the critical band");
  auto* pos = c.add_option("--pos-threshold", o.pos_threshold, "Upper bound of the critical band");
  // The band has two bounds or none. make_request relies on this when it looks at the lower bound
  // alone.
  neg->needs(pos);
  pos->needs(neg);
  // The check lets only "max" and "min" through, so whatever is not "max" means the nearest node.
  c.add_option_function<std::string>(
       "--z-select", [&o](const std::string& z) { o.use_max_z = z == "max"; },
       "nn-global: belt node farthest (max) or nearest (min) in z")
      ->check(CLI::IsMember({"max", "min"}));
  auto* pre_file =
      c.add_option("--pretensioning", o.pretensioning, "Pretensioning-time workbook (.xlsx)");
  auto* pre_time = c.add_option("--pretensioning-time", o.pretensioning_time,
                                "RUN=T; repeatable (one run: RUN 0)");
  pre_file->excludes(pre_time);
  c.add_option("--x-min", o.x_min, "Lower x limit of the distance scatter plots (whole number)");
  c.add_option("--x-max", o.x_max, "Upper x limit of the distance scatter plots (whole number)");
  c.add_option("--out", o.out, "Output folder for the figures and the workbook");
  c.add_option("--superplot-name", o.superplot_name, "File name of the superplot");
  c.add_option("--scatterplot-name", o.scatterplot_name, "File name of the scatter-plot figure");
  c.add_option("--workbook-name", o.workbook_name, "File name of the detail workbook");
  // The default shown in the help is what o.jobs holds at the time of this call, so it has to be
  // set before.
  c.add_option("--jobs", o.jobs, "Runs evaluated at once (1: one after another)")
      ->check(CLI::Range(1, kMaxJobs))
      ->capture_default_str();
  c.add_option_function<std::string>(
       "--format", [&o](const std::string& name) { o.format = *output_format_from(name); },
       "Result table on standard output: table (aligned), csv, or json")
      ->check(CLI::IsMember(output_format_names()));
  c.add_flag("--quiet", o.quiet, "No progress line on a terminal");
  c.add_option("--curves", o.curves,
               "Folder for one CSV of distance histories per run (run_<number>_distances.csv)");
  c.add_option("--report", o.report,
               "One self-contained HTML file with results, figures, settings and inputs");
  c.add_flag("--hash-inputs", o.hash_inputs,
             "The report gives the SHA-256 of every binout file too");
  c.add_option("--calibration", o.calibration,
               "JSON file of each indicator's calibration against the observed labels (ROC, AUC, "
               "best threshold, risk curve)");
  c.add_option("--calibration-figure", o.calibration_figure,
               "Figure of the calibration: ROC curves and risk curves (.png, .pdf or .svg)");
  auto* doe = c.add_option("--doe", o.doe,
                           "Parameter table of the design of experiments (.csv or .xlsx): a "
                           "column \"Simulation run\" and one per parameter");
  // Needing the parameter table means that a study's output without its input is refused during
  // the parse.
  c.add_option("--doe-json", o.doe_json,
               "JSON file of which parameters drive the minimal distances (rank correlations, "
               "response surface, sensitivities)")
      ->needs(doe);
  c.add_option("--doe-figure", o.doe_figure,
               "Figure of the parameters' study: distances against each parameter and the risk "
               "map (.png, .pdf or .svg)")
      ->needs(doe);
  add_health_limit_options(c, o.health_limits);
  add_health_exclusion_option(c, o.health_exclusion);
}

EvaluationRequest make_request(const EvaluateOptions& o) {
  EvaluationRequest r;
  r.kind = o.indicator;
  AnalysisSettings& s = r.settings;
  // An empty parent folder means a single run, even if no folder was given at all; the next check
  // catches that case.
  const bool one = o.parent_dir.empty();
  if (one && o.run_dir.empty())
    throw CLI::ValidationError("--run-dir", "give --run-dir, or --parent-dir with --runs");
  if (o.key.empty() && o.key_name.empty())
    throw CLI::ValidationError("--key", "give --key or --key-name");
  s.one_sim_run = one;
  std::vector<std::int64_t> runs;
  if (one) {
    s.one_sim_direc = o.run_dir;
  } else {
    s.multi_sim_direc = o.parent_dir;
    // The parser of run lists knows nothing of options, so its ValueError is thrown again as a
    // validation error that names --runs.
    try {
      runs = parse_input(o.runs);
    } catch (const ValueError& e) {
      throw CLI::ValidationError("--runs", e.what());
    }
    // Sorting has to come before the copy into the settings and before the labels are laid out,
    // because both must follow the same order. Runs typed as 8, 3 become 3, 8 unless the typed
    // order is kept.
    if (!o.keep_order) std::stable_sort(runs.begin(), runs.end());
    s.multi_sim_indices = runs;
  }
  s.has_same_keyfile = !o.key.empty();
  if (!o.key.empty()) {
    s.same_keyfile_path = o.key;
  } else {
    s.diff_keyfile_common_name = o.key_name;
  }
  s.max_time = o.max_time;
  s.health_limits = o.health_limits;
  s.health_exclusion = o.health_exclusion;
  if (!o.labels.empty()) s.true_data_file = o.labels;
  // Labels as the window builds them from its entries: empty where none was typed.
  const std::vector<std::int64_t> label_runs = one ? std::vector<std::int64_t>{0} : runs;
  // One pair of left and right texts for each run, at the same index as in label_runs. A single
  // run has the number 0, so its label is typed as "--label 0=1,0".
  std::vector<std::pair<std::string, std::string>> typed(label_runs.size());
  for (const std::string& l : o.label) {
    const auto [run, value] = keyed(l, "--label");
    const auto comma = value.find(',');
    if (comma == std::string::npos)
      throw CLI::ValidationError("--label", "expected RUN=LEFT,RIGHT, got '" + l + "'");
    bool found = false;
    // The search goes on after a match, so a run listed twice gets its label in both places. A
    // later --label for the same run replaces the earlier one.
    for (std::size_t i = 0; i < label_runs.size(); ++i) {
      if (label_runs[i] == run) {
        // The split is at the first comma: "Yes,No" gives "Yes" and "No". What the two texts may
        // be is left to LabelTable::typed.
        typed[i] = {value.substr(0, comma), value.substr(comma + 1)};
        found = true;
      }
    }
    if (!found) throw CLI::ValidationError("--label", fmt::format("run {} is not evaluated", run));
  }
  s.true_data = LabelTable::typed(label_runs, typed);
  // Testing one bound is enough, since the options refuse one threshold without the other.
  s.has_critical_area = o.neg_threshold.has_value();
  s.neg_threshold = o.neg_threshold;
  s.pos_threshold = o.pos_threshold;
  if (o.x_min) s.x_min = static_cast<double>(*o.x_min);
  if (o.x_max) s.x_max = static_cast<double>(*o.x_max);
  s.save_direc = o.out;
  s.jobs = o.jobs;
  r.use_max_z = o.use_max_z;
  if (!o.pretensioning.empty()) r.pretensioning_time_excel_file = o.pretensioning;
  // The map is set only when a time was typed, so the request can tell no times from an empty map.
  if (!o.pretensioning_time.empty()) {
    PretensioningMap map;
    for (const std::string& p : o.pretensioning_time) {
      const auto [run, value] = keyed(p, "--pretensioning-time");
      double t = 0;
      // from_chars reads a decimal point whatever the locale: "0.5" is taken, while "0,5" stops at
      // the comma and is refused.
      const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), t);
      if (value.empty() || ec != std::errc() || end != value.data() + value.size()) {
        throw CLI::ValidationError("--pretensioning-time", "'" + value + "' is not a number");
      }
      map[run] = t;
    }
    r.pretensioning_time = map;
  }
  // The defaults depend on the indicator and are filled in first; the names typed by the user then
  // replace them one by one further down.
  r.names = default_output_names(r.kind);
  if (o.all_indicators) {
    // Each option's text travels with a pointer to its field, so the error can name the option
    // that was given. The first one found is reported.
    for (const auto& [given, option] : {std::pair{&o.superplot_name, "--superplot-name"},
                                        std::pair{&o.scatterplot_name, "--scatterplot-name"},
                                        std::pair{&o.workbook_name, "--workbook-name"}}) {
      if (!given->empty())
        throw ValueError(fmt::format(
            "{} gives one name, and --indicator all writes a file of that kind for each "
            "indicator: each takes its default name, which names its indicator.",
            option));
    }
  }
  r.design_file = o.doe;
  if (!o.superplot_name.empty()) r.names.superplot = o.superplot_name;
  if (!o.scatterplot_name.empty()) r.names.scatterplot = o.scatterplot_name;
  if (!o.workbook_name.empty()) r.names.workbook = o.workbook_name;
  return r;
}

std::vector<IndicatorKind> indicator_kinds(const EvaluateOptions& o, std::ostream& err) {
  // A single chosen indicator is returned without a look at the pretensioning times; leaving some
  // out applies only to the choice of all.
  if (!o.all_indicators) return {o.indicator};
  const bool times = !o.pretensioning.empty() || !o.pretensioning_time.empty();
  if (!times)
    err << indicator_keys(" and ", true)
        << " are left out: they need pretensioning times "
           "(--pretensioning or --pretensioning-time)\n";
  std::vector<IndicatorKind> kinds;
  // The kinds come in the order of the indicator table. Without times, those that need them are
  // skipped after the note above and the rest still run.
  for (const IndicatorInfo& i : indicator_table())
    if (times || !i.needs_pretensioning) kinds.push_back(i.kind);
  return kinds;
}

OutputPlan output_plan(const EvaluateOptions& o) {
  OutputPlan plan;
  // The same folder that make_request puts into save_direc; the two must stay equal.
  plan.folder = o.out;
  plan.curves = o.curves;
  plan.report = o.report;
  plan.hash_inputs = o.hash_inputs;
  // The count from --jobs serves the hashing of inputs as well as the evaluation of runs.
  plan.hash_jobs = o.jobs;
  plan.calibration = o.calibration;
  plan.calibration_figure = o.calibration_figure;
  plan.design = o.doe_json;
  plan.design_figure = o.doe_figure;
  return plan;
}

}  // namespace sm::cli
