/*
 * Builds the comparison's table as one string: a header, a line per run found in both, then the
 * runs found on one side. Separate loops write the header and the rows, so a column added to one
 * has to be added to the other in the same place.
 */
#include "study/comparison_csv.h"

#include "results/result_csv.h"

namespace sm {

std::string comparison_csv(const Comparison& c) {
  std::string out = "Simulation number,In";
  for (const char* side : {"Left", "Right"}) {
    for (const char* what : {"baseline", "variant", "delta", "prediction baseline",
                             "prediction variant", "flipped", "class baseline", "class variant"})
      out += "," + csv_field(std::string(side) + " " + what);
  }
  out += "\n";
  for (const RunChange& r : c.runs) {
    out += std::to_string(r.run) + ",both";
    for (const SideChange* s : {&r.left, &r.right}) {
      out += "," + real_text(s->baseline) + "," + real_text(s->variant) + "," +
             real_text(s->delta) + "," + to_text(s->prediction_baseline) + "," +
             to_text(s->prediction_variant) + "," + (s->flipped ? "yes" : "no") + "," +
             to_text(s->class_baseline) + "," + to_text(s->class_variant);
    }
    out += "\n";
  }
  // The 16 commas stand for two sides of eight empty fields, which gives these lines the same 18
  // fields as the lines above.
  const auto one_side = [&out](const std::vector<std::int64_t>& runs, const char* in) {
    for (const std::int64_t run : runs)
      out += std::to_string(run) + "," + in + std::string(16, ',') + "\n";
  };
  one_side(c.only_in_baseline, "baseline");
  one_side(c.only_in_variant, "variant");
  return out;
}

}  // namespace sm
