// Results read back from a file this program wrote: the JSON of
// `evaluate --format json` (one indicator's object, or the array of
// `--indicator all`), or an HTML report (the result JSON it embeds, and
// where the report says it came from).
#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "results/result_row.h"

namespace sm {

// Where results come from: a result JSON, a report, or the evaluation in
// the window (no file).
enum class ResultSource { ResultJson, Report, Evaluation };
const char* to_text(ResultSource source);  // "result JSON", "report", "evaluation"

struct ResultFile {
  std::string file;  // empty for the evaluation in the window
  ResultSource kind = ResultSource::ResultJson;
  std::string indicator;
  std::vector<ResultRow> rows;  // in the file's order, one per run (the first of repeats)
  std::vector<std::string> warnings;
  // Of a report: its "Written ..." line and the command that reproduces it.
  std::string written, command;
};

// A value error naming the file when it is neither, when its JSON is not a
// result's, or when it holds several indicators and `indicator` (a display
// name) does not choose one of them; a file-not-found error when it is not there.
ResultFile read_result_file(const std::string& path,
                            const std::optional<std::string>& indicator = std::nullopt,
                            const std::atomic<bool>* cancel = nullptr);

// The same from the bytes of such a file (`path` names it in messages).
ResultFile parse_result_file(const std::string& path, const std::string& bytes,
                             const std::optional<std::string>& indicator = std::nullopt);

}  // namespace sm
