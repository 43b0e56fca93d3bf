/*
 * Reads pretensioning times by run number from a workbook, and turns such a time into the step at
 * which a belt node is chosen. A time that is missing is kept as an empty optional all the way,
 * and then selects the last step.
 */
#include "indicators/pretensioning.h"

#include <fmt/format.h>

#include <cmath>

#include "base/errors.h"
#include "base/utf8.h"
#include "formats/tabular_input.h"

namespace sm {

PretensioningMap read_excel_to_dict(const std::string& file_path, const std::atomic<bool>* cancel) {
  const Table t = read_xlsx(file_path, cancel);
  const auto time = t.column("Pretensioning time");
  if (!time) {
    throw LookupError(fmt::format("{} has no column \"Pretensioning time\"; its columns are {}.",
                                  file_path, t.column_list()));
  }
  const auto run = t.column("Simulation Run");
  if (!run) {
    throw LookupError(fmt::format("{} has no column \"Simulation Run\"; its columns are {}.",
                                  file_path, t.column_list()));
  }
  PretensioningMap map;
  for (const auto& row : t.rows) {
    const double* key = number_of(row[*run]);
    if (key == nullptr || *key != std::trunc(*key)) continue;  // never equal to a run number
    std::optional<double> value;
    if (const double* v = number_of(row[*time])) {
      value = *v;
    } else if (!is_missing(row[*time])) {
      throw ValueError(fmt::format("{}: the pretensioning time of run {} is \"{}\", not a number.",
                                   file_path, *key, message_text(cell_text(row[*time]))));
    }
    // A blank time is stored too, so the run counts as known; it also replaces a time from an
    // earlier row of the same run.
    map[static_cast<std::int64_t>(*key)] = value;
  }
  return map;
}

// With times 0, 10, 20, 30 a time of 10 gives step 2, since an equal time does not count, and 30
// gives step 3 as the fallback. `times` must not be empty, or size() - 1 wraps around.
std::size_t reference_step(const std::vector<double>& times, std::optional<double> p) {
  if (p) {
    for (std::size_t k = 0; k < times.size(); ++k) {
      if (times[k] > *p) return k;
    }
  }
  return times.size() - 1;
}

}  // namespace sm
