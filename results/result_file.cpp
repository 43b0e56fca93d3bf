/*
 * Reads result rows back out of a file's bytes and refuses content that does not have the expected
 * shape. The first character that counts tells JSON from an HTML report; the JSON embedded in a
 * report is cut out, so both take the same path from there. One indicator's object is picked, and
 * its rows are read column by column through RowReader into ResultRows. Misfits are thrown as a
 * ValueError naming the file, while repeated runs only add a warning.
 */
#include "results/result_file.h"

#include <fmt/format.h>
#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>

#include "base/errors.h"
#include "base/read_input.h"
#include "base/short_list.h"
#include "base/utf8.h"
#include "results/result_columns.h"

namespace sm {

namespace {

using Json = nlohmann::json;

constexpr std::uint64_t kMaxBytes = std::uint64_t{1} << 30;  // far beyond a report of 400 runs
// Searched for as an exact text, so the report's opening tag must match it to the character,
// attribute order and quotes included.
constexpr const char* kDataOpen = "<script type=\"application/json\" id=\"result-data\">";

// Does not return, so callers can end a branch with it where they have no value to give. `why`
// completes the sentence after the colon, and the full stop is added here.
[[noreturn]] void not_a_result(const std::string& path, const std::string& why) {
  throw ValueError(fmt::format(
      "{} is no result of submarining-cli evaluate (--format json) and no report (--report): {}.",
      path, why));
}

// The text of an element as the report escaped it.
std::string unescaped(const std::string& html) {
  static const std::pair<const char*, char> kEntities[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}};
  std::string out;
  out.reserve(html.size());
  // One pass from left to right, and replaced text is not looked at again: &amp;lt; gives &lt; and
  // not <. An & that starts none of the entities is kept.
  for (std::size_t i = 0; i < html.size();) {
    bool replaced = false;
    if (html[i] == '&') {
      for (const auto& [entity, c] : kEntities) {
        if (html.compare(i, std::strlen(entity), entity) == 0) {
          out += c;
          i += std::strlen(entity);
          replaced = true;
          break;
        }
      }
    }
    if (!replaced) out += html[i++];
  }
  return out;
}

// The text between `open` (its first occurrence) and the next `close`; none when absent.
std::optional<std::string> between(const std::string& text, const std::string& open,
                                   const std::string& close) {
  const std::size_t at = text.find(open);
  if (at == std::string::npos) return std::nullopt;
  const std::size_t from = at + open.size();
  // The search starts after `open`, so that a `close` earlier in the text is not taken.
  const std::size_t to = text.find(close, from);
  if (to == std::string::npos) return std::nullopt;
  return text.substr(from, to - from);
}

// Reads one row's values by name, with the checks each kind needs. It keeps references to the path
// and the row, so both must outlive it.
class RowReader {
 public:
  RowReader(const std::string& path, const Json& row, std::size_t index)
      : path_(path), row_(row), index_(index) {}

  // Takes integers from 0 up and floats that hold a whole number, such as 12.0 or 1e3; 12.5, -1
  // and texts are refused.
  std::int64_t run(const char* name) const {
    const Json& v = field(name);
    // Run numbers are those a run list can name: 0 to the largest 64-bit integer.
    if (v.is_number_unsigned() && v.get<std::uint64_t>() > std::uint64_t{INT64_MAX})
      fail(fmt::format("\"{}\" {} is beyond the run numbers this program represents", name,
                       v.get<std::uint64_t>()));
    // Holds for unsigned values too, so the size check above must come first: the conversion to a
    // signed integer would turn a larger one into another number.
    if (v.is_number_integer()) {
      const auto run = v.get<std::int64_t>();
      if (run < 0) fail(fmt::format("\"{}\" {} is negative, and no run number", name, run));
      return run;
    }
    if (v.is_number_float()) {
      const double d = v.get<double>();
      // Below 9e15 a double still holds each whole number exactly (the limit is 2^53, about
      // 9.007e15), so the cast loses nothing.
      if (d == std::floor(d) && d >= 0 && d < 9e15) return static_cast<std::int64_t>(d);
    }
    fail(fmt::format("\"{}\" is no whole number", name));
  }
  Cell label(const char* name) const {
    const Json& v = field(name);
    if (v.is_null()) return Cell{};
    if (v.is_string()) return Cell{v.get<std::string>()};
    if (v.is_number()) return Cell{v.get<double>()};
    fail(fmt::format("\"{}\" is neither a text, a number nor null", name));
  }
  // One of a choice's texts (null for its empty one), as `parse` reads them.
  template <typename Choice>
  Choice word(const char* name, std::optional<Choice> (*parse)(std::string_view),
              const char* expected) const {
    const Json& v = field(name);
    std::optional<Choice> choice;
    // null goes through `parse` as an empty text: band_class_from and score_from give None for it,
    // but prediction_from knows no empty text, so a null prediction is refused.
    if (v.is_null()) choice = parse("");
    if (v.is_string()) choice = parse(v.get_ref<const std::string&>());
    // An empty text is refused even where `parse` accepts it, because the empty choice is written
    // as null. Values of other types left `choice` unset and fail here too.
    if (!choice || (v.is_string() && v.get_ref<const std::string&>().empty()))
      fail(fmt::format("\"{}\" is {}", name, expected));
    return *choice;
  }
  // Files written before runs had a health have none: their runs are unknown.
  RunHealth health(const char* name) const {
    RunHealth h;
    const auto it = row_.find(name);
    if (it == row_.end()) return h;
    // Once the key is there its verdict must be a known text; null or a number is an error, not an
    // unknown health.
    const std::optional<Verdict> v =
        it->is_string() ? verdict_from(it->get_ref<const std::string&>()) : std::nullopt;
    if (!v)
      fail(fmt::format("\"{}\" is none of \"ok\", \"suspect\", \"failed\" and \"unknown\"", name));
    h.verdict = *v;
    const auto reasons = row_.find("reasons");
    // Missing reasons, or a value that is no array, leave the list empty.
    if (reasons != row_.end() && reasons->is_array()) {
      for (const Json& reason : *reasons) {
        if (!reason.is_string()) fail("\"reasons\" holds other than texts");
        h.reasons.push_back(reason.get<std::string>());
      }
    }
    return h;
  }
  double number(const char* name) const {
    const Json& v = field(name);
    if (v.is_number()) return v.get<double>();
    fail(fmt::format("\"{}\" is no number", name));
  }

 private:
  const Json& field(const char* name) const {
    const auto it = row_.find(name);
    if (it == row_.end()) fail(fmt::format("it has no \"{}\"", name));
    return *it;
  }
  // Rows are counted from 0 inside and from 1 in messages: index 4 is told as row 5.
  [[noreturn]] void fail(const std::string& why) const {
    not_a_result(path_, fmt::format("in its row {}, {}", index_ + 1, why));
  }

  const std::string& path_;
  const Json& row_;
  std::size_t index_;
};

ResultRow read_row(const std::string& path, const Json& row, std::size_t index) {
  if (!row.is_object()) not_a_result(path, fmt::format("its row {} is no object", index + 1));
  const RowReader r(path, row, index);
  constexpr const char* kPrediction = "neither \"yes\" nor \"no\"";
  constexpr const char* kBand = "none of \"yes\", \"critical\", \"no\" and null";
  constexpr const char* kScore = "none of \"TP\", \"TN\", \"FN\", \"FP\" and null";
  ResultRow out;
  // Following the column table makes each listed column required in the row, apart from the
  // health. The order of members in the JSON does not matter.
  for (const ResultColumnInfo& c : result_columns()) {
    switch (c.id) {
      case ResultColumn::Run:
        out.run = r.run(c.header);
        break;
      case ResultColumn::LeftObserved:
        out.left_observed = r.label(c.header);
        break;
      case ResultColumn::RightObserved:
        out.right_observed = r.label(c.header);
        break;
      case ResultColumn::LeftPrediction:
        out.left_prediction = r.word(c.header, prediction_from, kPrediction);
        break;
      case ResultColumn::RightPrediction:
        out.right_prediction = r.word(c.header, prediction_from, kPrediction);
        break;
      case ResultColumn::LeftBand:
        out.left_band = r.word(c.header, band_class_from, kBand);
        break;
      case ResultColumn::RightBand:
        out.right_band = r.word(c.header, band_class_from, kBand);
        break;
      case ResultColumn::LeftClass:
        out.left_class = r.word(c.header, score_from, kScore);
        break;
      case ResultColumn::RightClass:
        out.right_class = r.word(c.header, score_from, kScore);
        break;
      case ResultColumn::LeftMin:
        out.left_min = r.number(c.header);
        break;
      case ResultColumn::RightMin:
        out.right_min = r.number(c.header);
        break;
      case ResultColumn::Health:
        // Looked up by key(), the name the JSON writer uses; the columns above are looked up by
        // header, which is the same name only while they have no json_key.
        out.health = r.health(c.key());
        break;
    }
  }
  return out;
}

// Adds the object's rows to `f`, keeping the first of each run. With runs 3, 5, 3 the rows kept
// are 3 and 5, `seen` ends with 3 twice and 5 once, and one warning tells of run 3.
void read_result(ResultFile& f, const Json& result) {
  const auto rows = result.find("rows");
  if (rows == result.end() || !rows->is_array()) not_a_result(f.file, "it has no \"rows\"");
  std::map<std::int64_t, int> seen;
  for (std::size_t i = 0; i < rows->size(); ++i) {
    // Read and checked before it is known to be a repeat, so a malformed repeat still refuses the
    // file.
    ResultRow row = read_row(f.file, (*rows)[i], i);
    if (++seen[row.run] == 1) f.rows.push_back(std::move(row));
  }
  std::vector<std::int64_t> repeated;
  // The map is ordered, so repeated runs are listed in ascending order whatever the file's order.
  for (const auto& [run, times] : seen) {
    if (times > 1) repeated.push_back(run);
  }
  // One line however many: a file may repeat every run.
  if (repeated.size() == 1) {
    f.warnings.push_back(fmt::format("run {} has {} rows in {}: the first counts", repeated[0],
                                     seen[repeated[0]], f.file));
  } else if (!repeated.empty()) {
    f.warnings.push_back(
        fmt::format("{} runs have several rows in {}: the first of each counts ({})",
                    count_text(repeated.size()), f.file, short_list(repeated)));
  }
}

std::string indicator_of(const std::string& path, const Json& result) {
  if (!result.is_object()) not_a_result(path, "its JSON is no result object");
  const auto it = result.find("indicator");
  if (it == result.end() || !it->is_string()) not_a_result(path, "it names no \"indicator\"");
  return it->get<std::string>();
}

}  // namespace

const char* to_text(ResultSource source) {
  switch (source) {
    case ResultSource::ResultJson:
      return "result JSON";
    case ResultSource::Report:
      return "report";
    case ResultSource::Evaluation:
      break;
  }
  return "evaluation";
}

ResultFile parse_result_file(const std::string& path, const std::string& bytes,
                             const std::optional<std::string>& indicator) {
  ResultFile f;
  f.file = path;
  // Skips a UTF-8 byte order mark, then white space, so that `first` is at the character that
  // tells the format, or at the size when nothing else is there.
  std::size_t first = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  while (first < bytes.size() && std::isspace(static_cast<unsigned char>(bytes[first]))) ++first;
  std::string json_text;
  if (first < bytes.size() && (bytes[first] == '{' || bytes[first] == '[')) {
    f.kind = ResultSource::ResultJson;
    json_text = bytes.substr(first);
  } else if (first < bytes.size() && bytes[first] == '<') {
    f.kind = ResultSource::Report;
    const auto data = between(bytes, kDataOpen, "</script>");
    if (!data) not_a_result(path, "it is HTML without the result data of a report");
    json_text = *data;
    // The search text takes in the word "Written", so it is put back in front.
    if (const auto written = between(bytes, "<p>Written ", "</p>"))
      f.written = "Written " + unescaped(*written);
    if (const auto command = between(bytes, "<pre id=\"command\">", "</pre>"))
      f.command = unescaped(*command);
  } else {
    not_a_result(path, first < bytes.size() ? "it is neither JSON nor HTML" : "it is empty");
  }
  Json json;
  try {
    json = Json::parse(json_text);
  } catch (const Json::parse_error& e) {
    // The parser counts bytes from 1 and stops one past the end of a text cut short: for 10 bytes,
    // position 11 means incomplete, while position 4 is shown as offset 3. Offsets count from the
    // start of json_text, not of the file.
    not_a_result(path, e.byte > json_text.size()
                           ? std::string("its JSON does not read: it ends before it is complete")
                           : fmt::format("its JSON does not read: a syntax error at offset {}",
                                         e.byte > 0 ? e.byte - 1 : 0));
  } catch (const Json::exception&) {
    // parse_error derives from Json::exception and so must be caught before it; a number such as
    // 1e400 ends here.
    not_a_result(path, "its JSON does not read: it holds a number beyond a double");
  }
  if (json.is_array()) {
    // --indicator all: an object per indicator.
    std::vector<std::string> names;
    std::optional<std::size_t> chosen;
    // Goes on after a choice, so that `names` is complete for the messages; one element without an
    // indicator therefore refuses the whole file. Of two equal names the first is chosen.
    for (std::size_t k = 0; k < json.size(); ++k) {
      names.push_back(indicator_of(path, json[k]));
      if (!chosen && (indicator ? names.back() == *indicator : json.size() == 1)) chosen = k;
    }
    if (!chosen) {
      std::string list;
      for (const std::string& n : names)
        list += (list.empty() ? "\"" : ", \"") + message_text(n) + "\"";
      if (indicator)
        throw ValueError(fmt::format("{} holds no result of the indicator \"{}\"; it holds {}.",
                                     path, *indicator, list.empty() ? "none" : list));
      throw ValueError(
          fmt::format("{} holds the results of {} indicators ({}): choose one with --indicator.",
                      path, names.size(), list));
    }
    f.indicator = names[*chosen];
    read_result(f, json[*chosen]);
    return f;
  }
  f.indicator = indicator_of(path, json);
  if (indicator && f.indicator != *indicator)
    throw ValueError(fmt::format("{} holds results of the indicator \"{}\", not \"{}\".", path,
                                 message_text(f.indicator), *indicator));
  read_result(f, json);
  return f;
}

ResultFile read_result_file(const std::string& path, const std::optional<std::string>& indicator,
                            const std::atomic<bool>* cancel) {
  struct stat st {};
  // Directories, pipes and devices are refused before they are opened. When stat itself fails, the
  // error is left to read_input.
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) not_a_result(path, "it is no file");
  return parse_result_file(
      path,
      read_input(path, kMaxBytes, "result of submarining-cli evaluate and no report", cancel,
                 "Comparison cancelled."),
      indicator);
}

}  // namespace sm
