/*
 * Rebuilds, from the settings of an evaluation, the command line that repeats it.
 * equivalent_command gathers the plain words, option by option, and shell_command quotes and joins
 * them, so quoting happens in one place and the words must not be quoted beforehand. Optional
 * settings that are not set either leave their option out or, where the option is written
 * regardless, give an empty or zero value.
 */
#include "report/command_line.h"

#include <fmt/format.h>

#include <algorithm>

namespace sm {

std::string shell_word(const std::string& text) {
  // An empty word is not plain: it must come out as a pair of quotes, or the shell would drop the
  // argument and the next word would take its place.
  const bool plain = !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) ||
           std::string_view("-_./=,:+@%").find(c) != std::string_view::npos;
  });
  if (plain) return text;
  std::string quoted = "'";
  // Nothing can be escaped within single quotes, so a quote in the text closes them, adds an
  // escaped quote and opens them again: it's becomes 'it'\''s'.
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string shell_command(const std::vector<std::string>& words) {
  std::string line;
  for (const std::string& w : words) line += (line.empty() ? "" : " ") + shell_word(w);
  return line;
}

std::vector<std::string> equivalent_command(const EvaluationRequest& r) {
  const AnalysisSettings& s = r.settings;
  const IndicatorInfo& indicator = indicator_info(r.kind);
  std::vector<std::string> c = {"submarining-cli", "evaluate", "--indicator", indicator.key};
  const bool one = s.one_sim_run.value_or(false);
  std::vector<std::int64_t> runs;
  if (one) {
    c.insert(c.end(), {"--run-dir", s.one_sim_direc.value_or("")});
    // A single run goes by the number 0, under which its labels are looked up below.
    runs = {0};
  } else {
    runs = s.multi_sim_indices.value_or(std::vector<std::int64_t>{});
    std::string list;
    for (const std::int64_t run : runs) list += (list.empty() ? "" : ",") + std::to_string(run);
    c.insert(c.end(), {"--parent-dir", s.multi_sim_direc.value_or(""), "--runs", list});
    // Only a list that is not ascending needs the flag: 3,1,2 gets it, 1,2,3 does not.
    if (!std::is_sorted(runs.begin(), runs.end())) c.push_back("--keep-order");
  }
  if (s.has_same_keyfile.value_or(false)) {
    c.insert(c.end(), {"--key", s.same_keyfile_path.value_or("")});
  } else {
    c.insert(c.end(), {"--key-name", s.diff_keyfile_common_name.value_or("")});
  }
  c.insert(c.end(), {"--max-time", fmt::format("{}", s.max_time.value_or(0))});
  // A label file takes precedence; labels held in memory are spelled out run by run only without
  // one.
  if (s.true_data_file) {
    c.insert(c.end(), {"--labels", *s.true_data_file});
  } else if (s.true_data) {
    for (const std::int64_t run : runs) {
      try {
        const std::size_t row = s.true_data->row_of(run);
        const std::string left = cell_text(s.true_data->cell(row, kLeftLabelColumn));
        const std::string right = cell_text(s.true_data->cell(row, kRightLabelColumn));
        // A run with one label still gets its option, with the other side left empty; a run with
        // neither gets none.
        if (!left.empty() || !right.empty())
          c.insert(c.end(), {"--label", fmt::format("{}={},{}", run, left, right)});
      } catch (const std::exception&) {
        // No labels for this run.
      }
    }
  }
  // The thresholds go in as a pair or not at all.
  if (s.has_critical_area && s.neg_threshold && s.pos_threshold) {
    c.insert(c.end(), {"--neg-threshold", fmt::format("{}", *s.neg_threshold), "--pos-threshold",
                       fmt::format("{}", *s.pos_threshold)});
  }
  if (indicator.has_z_selection) c.insert(c.end(), {"--z-select", r.use_max_z ? "max" : "min"});
  if (r.pretensioning_time_excel_file) {
    c.insert(c.end(), {"--pretensioning", *r.pretensioning_time_excel_file});
  } else if (r.pretensioning_time) {
    // Runs without a time are passed over.
    for (const auto& [run, t] : *r.pretensioning_time)
      if (t) c.insert(c.end(), {"--pretensioning-time", fmt::format("{}={}", run, *t)});
  }
  if (!r.design_file.empty()) c.insert(c.end(), {"--doe", r.design_file});
  // Each limit is compared with that of a default-constructed HealthLimits through the table's
  // member pointer, so only changed limits appear and a limit added to the table needs no code
  // here.
  const HealthLimits defaults;
  for (const HealthLimitInfo& l : health_limit_table()) {
    if (s.health_limits.*l.member != defaults.*l.member)
      c.insert(c.end(), {l.option, fmt::format("{}", s.health_limits.*l.member)});
  }
  if (s.health_exclusion != kDefaultHealthExclusion)
    c.insert(c.end(), {"--health-exclude", to_text(s.health_exclusion)});
  if (s.x_min) c.insert(c.end(), {"--x-min", fmt::format("{}", *s.x_min)});
  if (s.x_max) c.insert(c.end(), {"--x-max", fmt::format("{}", *s.x_max)});
  const std::string out = s.save_direc.value_or("");
  // A folder of nothing but blanks counts as none, and the three output names are then left out
  // with it.
  if (out.find_first_not_of(" \t\r\n\v\f") != std::string::npos) {
    c.insert(c.end(), {"--out", out, "--superplot-name", r.names.superplot, "--scatterplot-name",
                       r.names.scatterplot, "--workbook-name", r.names.workbook});
  }
  return c;
}

}  // namespace sm
