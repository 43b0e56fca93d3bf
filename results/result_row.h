// One evaluated run: the eleven values of the result table, with its
// choices as enumerations; their texts (as files and people see them) are
// converted here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/side.h"
#include "formats/table.h"
#include "health/run_health.h"

namespace sm {

// A side's prediction: the x distance became negative ("yes") or not ("no").
enum class Prediction { No, Yes };
// A side's class in the critical band; None when the band is off (as some
// indicators report it), shown as an empty text.
enum class BandClass { None, Yes, Critical, No };
// A side's classification against its observed label; None without a label.
enum class Score { None, TP, TN, FN, FP };
// An observed label as it counts: only the exact texts "Yes" and "No" do.
enum class Observed { None, Yes, No };

const char* to_text(Prediction p);  // "yes", "no"
const char* to_text(BandClass b);   // "yes", "critical", "no", ""
const char* to_text(Score s);       // "TP", "TN", "FN", "FP", ""
std::optional<Prediction> prediction_from(std::string_view text);
std::optional<BandClass> band_class_from(std::string_view text);  // "" is None
std::optional<Score> score_from(std::string_view text);           // "" is None
Observed observed_label(const Cell& cell);
// The label of a kind ("Yes", "No"; missing for None), as a table stores it.
Cell label_cell(Observed observed);

struct ResultRow {
  std::int64_t run = 0;                // "Simulation number"
  Cell left_observed, right_observed;  // as stored in the true-label table
  Prediction left_prediction = Prediction::No, right_prediction = Prediction::No;
  BandClass left_band = BandClass::None, right_band = BandClass::None;
  Score left_class = Score::None, right_class = Score::None;
  double left_min = 0, right_min = 0;  // model length unit
  RunHealth health;                    // the run's solver record checked

  const Cell& observed(Side s) const { return s == Side::Left ? left_observed : right_observed; }
  Prediction prediction(Side s) const {
    return s == Side::Left ? left_prediction : right_prediction;
  }
  BandClass band(Side s) const { return s == Side::Left ? left_band : right_band; }
  Score score(Side s) const { return s == Side::Left ? left_class : right_class; }
  double minimum(Side s) const { return s == Side::Left ? left_min : right_min; }
};

// Columns joined to the result rows (a design of experiments' parameters and
// texts): a name each, and per row a cell of each.
struct JoinedColumns {
  std::vector<std::string> names;
  std::vector<std::vector<Cell>> cells;  // per row, per name
  bool empty() const { return names.empty(); }
};

// The classification of a prediction against an observed label.
Score classify(const Cell& observed, Prediction prediction);
// TP and TN: the prediction agrees with the label.
inline bool is_right(Score s) { return s == Score::TP || s == Score::TN; }
// FN and FP: it does not.
inline bool is_miss(Score s) { return s == Score::FN || s == Score::FP; }

}  // namespace sm
