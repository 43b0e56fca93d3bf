/*
 * Writes checked runs as CSV, as JSON and as a one-line count. Each function works only from the
 * runs it is given and keeps their order in the tables. Reasons are joined into one CSV field by
 * reasons_text, while the JSON leaves each run's members to write_health_members.
 */
#include "results/health_table.h"

#include <fmt/format.h>

#include "base/short_list.h"
#include "health/health_json.h"
#include "results/result_csv.h"

namespace sm {

namespace {

// An absent figure becomes an empty field, which keeps it apart from a measured 0.
std::string figure(const std::optional<TimedFigure>& f) {
  return f ? real_text(f->value) : std::string();
}

}  // namespace

std::string reasons_text(const RunHealth& health) {
  std::string text;
  for (const std::string& r : health.reasons) text += (text.empty() ? "" : "; ") + r;
  return text;
}

std::string health_csv(const std::vector<CheckedRun>& runs) {
  std::string out =
      "Simulation run,Health,Reasons,Termination,History end,Energy ratio deviation,Hourglass "
      "share,Sliding share,Added mass percent,Time step share\n";
  for (const CheckedRun& r : runs) {
    const HealthFigures& f = r.health.figures;
    // The arguments must keep the order of the header's ten names; nothing but position ties them
    // together.
    out += fmt::format(
        "{},{},{},{},{},{},{},{},{},{}\n", r.run, to_text(r.health.verdict),
        csv_field(reasons_text(r.health)), csv_field(termination_text(f.termination)),
        f.history_end ? real_text(*f.history_end) : "", figure(f.energy_ratio_deviation),
        figure(f.hourglass_share), figure(f.sliding_share), figure(f.added_mass_percent),
        figure(f.time_step_share));
  }
  return out;
}

void write_health_json(std::ostream& out, const std::vector<CheckedRun>& runs,
                       const HealthLimits& limits) {
  out << "{\"runs\": [";
  for (std::size_t i = 0; i < runs.size(); ++i) {
    // The comma goes before every run but the first, so none trails. Without runs the list closes
    // at once as "[]".
    out << (i == 0 ? "\n  {" : ",\n  {") << "\"run\": " << runs[i].run << ", ";
    write_health_members(out, runs[i].health);
    out << "}";
  }
  out << (runs.empty() ? "], " : "\n], ") << "\"limits\": ";
  write_limits_json(out, limits);
  out << "}\n";
}

std::string health_counts(const std::vector<CheckedRun>& runs) {
  std::string text = fmt::format("{} run{}:", count_text(runs.size()), runs.size() == 1 ? "" : "s");
  bool first = true;
  // The order is that of kVerdicts, not of the runs.
  for (const Verdict v : kVerdicts) {
    std::size_t n = 0;
    for (const CheckedRun& r : runs) n += r.health.verdict == v ? 1 : 0;
    if (n == 0) continue;
    // The comma sits before the space: "12 runs:" grows by " 8 ok", then by ", 3 suspect". An
    // empty batch ends at the colon.
    text += fmt::format("{} {} {}", first ? "" : ",", count_text(n), to_text(v));
    first = false;
  }
  return text;
}

}  // namespace sm
