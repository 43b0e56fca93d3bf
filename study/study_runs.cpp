/*
 * Splits a batch's rows by health verdict into those a study uses and those it leaves out, and
 * words the line that names the latter.
 */
#include "study/study_runs.h"

#include <fmt/format.h>

#include "base/short_list.h"

namespace sm {

bool left_out(Verdict verdict, HealthExclusion exclusion) {
  switch (exclusion) {
    case HealthExclusion::None:
      return false;
    case HealthExclusion::Failed:
      return verdict == Verdict::Failed;
    case HealthExclusion::Suspect:
      return verdict == Verdict::Failed || verdict == Verdict::Suspect;
  }
  // Reached only by a value outside the enumeration, which then leaves nothing out.
  return false;
}

StudyRuns study_runs(const std::vector<ResultRow>& rows, HealthExclusion exclusion) {
  StudyRuns s;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (left_out(rows[i].health.verdict, exclusion)) {
      s.left_out_runs.push_back(rows[i].run);
    } else {
      // Indices rather than copies, so a caller can reach whatever else it holds per row; each row
      // lands in exactly one of the two lists.
      s.kept.push_back(i);
    }
  }
  return s;
}

std::optional<std::string> left_out_line(const std::vector<std::int64_t>& runs,
                                         HealthExclusion exclusion) {
  if (runs.empty()) return std::nullopt;
  // The suspect exclusion takes failed runs too, so its own name would tell only half of it.
  const char* which =
      exclusion == HealthExclusion::Suspect ? "failed or suspect" : to_text(exclusion);
  return fmt::format("{} {} left out of the studies by {} health ({}): {}", count_text(runs.size()),
                     runs.size() == 1 ? "run is" : "runs are", runs.size() == 1 ? "its" : "their",
                     which, short_list(runs));
}

}  // namespace sm
