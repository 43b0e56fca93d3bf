/*
 * Starts a design study from stored results instead of a fresh evaluation: it rebuilds just the
 * parts of an Evaluation set below (indicator, health exclusion and rows), joins the parameter
 * table to the runs and hands both to study_design.
 */
#include "study/result_design.h"

#include <fmt/format.h>

#include "base/errors.h"
#include "base/utf8.h"

namespace sm {

DesignStudy study_result_design(const ResultFile& results, const DesignTable& table,
                                HealthExclusion exclusion, std::vector<std::string>& warnings) {
  const IndicatorInfo* indicator = indicator_by_name(results.indicator);
  if (!indicator)
    throw ValueError(fmt::format("{}: the indicator \"{}\" is none this program has.", results.file,
                                 message_text(results.indicator)));
  Evaluation e;
  e.request.kind = indicator->kind;
  e.request.settings.health_exclusion = exclusion;
  e.indicator_name = indicator->name;
  e.rows = results.rows;
  std::vector<std::int64_t> runs;
  bool any = false;
  for (const ResultRow& r : e.rows) {
    runs.push_back(r.run);
    // One run with a row is enough to pass here. Results that only partly match go on to
    // join_design, which deals with the runs that have none.
    any = any || table.rows.contains(r.run);
  }
  if (!any)
    throw ValueError(fmt::format(
        "The results {} are of another batch than the parameter table {}: none of their {} runs "
        "has a row in it.",
        results.file, table.file, runs.size()));
  return study_design(e, join_design(table, runs, warnings));
}

DesignStudy read_result_design(const std::string& result_path, const std::string& table_path,
                               const std::optional<std::string>& indicator,
                               HealthExclusion exclusion, std::vector<std::string>& warnings,
                               const std::atomic<bool>* cancel) {
  const ResultFile results = read_result_file(result_path, indicator, cancel);
  // Passed on before the table is read, so the caller has the result file's warnings even when
  // reading or joining the table throws.
  warnings.insert(warnings.end(), results.warnings.begin(), results.warnings.end());
  const DesignTable table = read_design_table(table_path, cancel);
  return study_result_design(results, table, exclusion, warnings);
}

}  // namespace sm
