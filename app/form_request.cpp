/*
 * Builds an evaluation request from the form, field by field, and stops at the first value that
 * does not convert, returning a text that quotes it in place of a request. Numbers must parse as a
 * whole, while paths and names are copied as typed. The choices decide which entries are read, so
 * an unreadable text in an entry that does not apply stops nothing.
 */
#include "app/form_request.h"

#include <fmt/format.h>

#include <charconv>

namespace sm {

namespace {

// std::from_chars ignores the locale, skips no blanks and takes no plus sign, hence the trimming
// and the removed '+': " +5 " gives 5. A number out of the type's range sets ec and gives nothing.
template <typename T>
std::optional<T> parse(const QString& text) {
  std::string t = text.trimmed().toStdString();
  if (!t.empty() && t.front() == '+') t.erase(0, 1);
  T v{};
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  // The end must be the text's own end: "12 mm" would convert to 12 but leave " mm", and is
  // refused.
  if (t.empty() || ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
  return v;
}

// A missing entry and an unreadable one both give nothing; the caller cannot tell them apart.
std::optional<double> real(const std::optional<QString>& text) {
  return text ? text_real(*text) : std::nullopt;
}

// An empty entry gives an empty string; only one that is not on the form gives nothing.
std::optional<std::string> plain(const std::optional<QString>& text) {
  if (!text) return std::nullopt;
  return text->toStdString();
}

// How a value that did not convert reads, quoted.
std::string typed(const std::optional<QString>& text) {
  return "\"" + (text ? text->toStdString() : std::string()) + "\"";
}

FormRequest not_converted(std::string why) { return {std::nullopt, std::move(why)}; }

// The pretensioning times of the Vezid tabs; an empty text when they convert.
std::string add_pretensioning(const FormModel& f, EvaluationRequest& r) {
  // A named file takes precedence: the typed times are not even parsed, and the map stays empty.
  if (f.pretensioning_file && !f.pretensioning_file->isEmpty()) {
    r.pretensioning_time_excel_file = f.pretensioning_file->toStdString();
    r.pretensioning_time = PretensioningMap{};
    return "";
  }
  PretensioningMap map;
  if (f.one_run()) {
    const auto t = real(f.one_run_pretensioning);
    if (!t) return "the pretensioning time is not a number: " + typed(f.one_run_pretensioning);
    // A single run has no index of its own, so its time goes under key 0, as its labels do in
    // typed_labels.
    map[0] = *t;
  } else {
    if (!f.pretensioning_time_entries)
      return "no pretensioning times were typed: confirm the simulation indices with \"Confirm\"";
    for (const auto& [run, text] : *f.pretensioning_time_entries) {
      const auto t = text_real(text);
      if (!t)
        return fmt::format("the pretensioning time of run {} is not a number: {}", run,
                           typed(text));
      map[run] = *t;
    }
  }
  r.pretensioning_time = map;
  return "";
}

}  // namespace

std::optional<double> text_real(const QString& text) { return parse<double>(text); }

std::optional<std::int64_t> text_whole(const QString& text) { return parse<std::int64_t>(text); }

// Labels are passed on as text, without a check that they are numbers. In a batch both lists are
// filled in one pass, so that runs[i] belongs to labels[i].
std::optional<LabelTable> typed_labels(const FormModel& f) {
  if (f.one_run()) {
    if (!f.left_label || !f.right_label) return std::nullopt;
    return LabelTable::typed({0}, {{f.left_label->toStdString(), f.right_label->toStdString()}});
  }
  if (!f.true_data_entries) return std::nullopt;
  std::vector<std::int64_t> runs;
  std::vector<std::pair<std::string, std::string>> labels;
  for (const TypedLabels& row : *f.true_data_entries) {
    runs.push_back(row.run);
    labels.emplace_back(row.left.toStdString(), row.right.toStdString());
  }
  return LabelTable::typed(runs, labels);
}

FormRequest request_from_form(const FormModel& f) {
  EvaluationRequest r;
  r.kind = f.kind;
  AnalysisSettings& s = r.settings;
  s.one_sim_run = f.one_run();
  if (f.one_run()) {
    s.one_sim_direc = plain(f.one_run_folder);
  } else {
    s.multi_sim_direc = plain(f.parent_folder);
  }
  s.max_time = real(f.max_time);
  if (!s.max_time) return not_converted("the max time is not a number: " + typed(f.max_time));
  // With no confirmed runs the setting keeps its default.
  if (!f.sim_indices.empty()) s.multi_sim_indices = f.sim_indices;
  s.has_critical_area = f.has_critical_area_var == YesNo::Yes;
  if (s.has_critical_area) {
    s.pos_threshold = real(f.pos_threshold);
    if (!s.pos_threshold)
      return not_converted("the positive threshold is not a number: " + typed(f.pos_threshold));
    s.neg_threshold = real(f.neg_threshold);
    if (!s.neg_threshold)
      return not_converted("the negative threshold is not a number: " + typed(f.neg_threshold));
  }
  if (f.label_file && !f.label_file->isEmpty()) s.true_data_file = f.label_file->toStdString();
  s.true_data = typed_labels(f);
  // This holds even when a label file is named: without typed labels there is no request.
  if (!s.true_data) {
    return not_converted(
        "the typed labels cannot be read: confirm the simulation indices with \"Confirm\"");
  }
  s.has_same_keyfile = f.same_keyfile_var == YesNo::Yes;
  if (*s.has_same_keyfile) {
    s.same_keyfile_path = plain(f.key_file);
  } else {
    s.diff_keyfile_common_name = plain(f.key_common_name);
  }
  s.save_direc = plain(f.save_folder).value_or("");
  r.names.superplot = plain(f.superplot_name).value_or("");
  r.names.scatterplot = plain(f.scatterplot_name).value_or("");
  r.names.workbook = plain(f.workbook_name).value_or("");
  for (const auto& [name, text, target] :
       {std::tuple{"x_min", &f.x_min, &s.x_min}, std::tuple{"x_max", &f.x_max, &s.x_max}}) {
    // Both limits are optional, and an empty one leaves the setting at its default. A text of
    // blanks only is not empty, so it goes on to the conversion and is refused. "-50" becomes
    // -50.0, while "0.5" is refused.
    if (!*text || (*text)->isEmpty()) continue;
    const auto v = text_whole(**text);
    if (!v) return not_converted(std::string(name) + " is not a whole number: " + typed(*text));
    *target = static_cast<double>(*v);
  }
  r.use_max_z = f.z_selection_var == ZSelection::Max;
  const auto& limits = health_limit_table();
  // Typed limits match the table's rows by position, and the shorter list ends the loop; limits
  // not reached keep their defaults. A typed 0 is accepted, -1 is not.
  for (std::size_t k = 0; k < limits.size() && k < f.health_limits.size(); ++k) {
    if (!f.health_limits[k]) continue;  // not on the form: the default
    const auto v = real(f.health_limits[k]);
    if (!v || *v < 0)
      return not_converted(fmt::format("the {} is not a number of at least 0: {}", limits[k].name,
                                       typed(f.health_limits[k])));
    s.health_limits.*limits[k].member = *v;
  }
  s.health_exclusion = f.health_exclusion;
  s.jobs = f.jobs;
  if (f.has_pretensioning()) {
    // An empty text means success here; any other is the reason to refuse.
    if (std::string why = add_pretensioning(f, r); !why.empty()) return not_converted(why);
  }
  return {std::move(r), ""};
}

}  // namespace sm
