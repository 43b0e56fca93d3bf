/*
 * Writes a run's health and the limits as JSON straight to the stream, piece by piece. Small
 * helpers write a key, a timed figure or a number that may be absent; commas between members are
 * placed by hand, except that a timed figure brings its own. A figure that was not worked out is
 * still written, as null, so the keys are the same for every run.
 */
#include "health/health_json.h"

#include "formats/json_writer.h"

namespace sm {

namespace {

void key(std::ostream& out, const char* name) {
  write_json_string(out, name);
  out << ": ";
}

// Begins with a comma, so it must follow another member of the same object. Gives for instance
// "hourglass_share": {"value": 0.12, "time": 0.08}, or null in place of the braces.
void timed(std::ostream& out, const char* name, const std::optional<TimedFigure>& f) {
  out << ", ";
  key(out, name);
  if (!f) {
    out << "null";
    return;
  }
  out << "{";
  key(out, "value");
  write_json_number(out, f->value);
  out << ", ";
  key(out, "time");
  write_json_number(out, f->time);
  out << "}";
}

void number_or_null(std::ostream& out, const std::optional<double>& v) {
  if (v) {
    write_json_number(out, *v);
  } else {
    out << "null";
  }
}

}  // namespace

void write_health_members(std::ostream& out, const RunHealth& h) {
  key(out, "health");
  write_json_string(out, to_text(h.verdict));
  out << ", ";
  key(out, "reasons");
  out << "[";
  for (std::size_t i = 0; i < h.reasons.size(); ++i) {
    if (i > 0) out << ", ";
    write_json_string(out, h.reasons[i]);
  }
  out << "], ";
  key(out, "figures");
  const HealthFigures& f = h.figures;
  out << "{";
  key(out, "termination");
  write_json_string(out, termination_text(f.termination));
  out << ", ";
  key(out, "termination_file");
  if (f.termination_file.empty()) {
    out << "null";
  } else {
    write_json_string(out, f.termination_file);
  }
  out << ", ";
  key(out, "glstat_states");
  write_json_number(out, static_cast<std::uint64_t>(f.glstat_states));
  out << ", ";
  key(out, "history_end");
  number_or_null(out, f.history_end);
  out << ", ";
  key(out, "max_time");
  number_or_null(out, f.max_time);
  timed(out, "energy_ratio_deviation", f.energy_ratio_deviation);
  timed(out, "hourglass_share", f.hourglass_share);
  timed(out, "sliding_share", f.sliding_share);
  timed(out, "added_mass_percent", f.added_mass_percent);
  timed(out, "time_step_share", f.time_step_share);
  out << ", ";
  key(out, "not_finite");
  if (f.not_finite) {
    write_json_string(out, *f.not_finite);
  } else {
    out << "null";
  }
  out << "}";
}

void write_limits_json(std::ostream& out, const HealthLimits& l) {
  out << "{";
  const char* separator = "";
  // Empty before the first limit only, so no comma leads or trails.
  for (const HealthLimitInfo& limit : health_limit_table()) {
    out << separator;
    key(out, limit.key);
    // The table pairs a key with a pointer to a member of HealthLimits, so a limit added to the
    // table is written without a change here.
    write_json_number(out, l.*limit.member);
    separator = ", ";
  }
  out << "}";
}

}  // namespace sm
