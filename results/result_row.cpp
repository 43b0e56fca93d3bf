/*
 * Converts the result table's choices to and from their texts and scores a prediction against its
 * observed label. The parsers compare with what to_text gives, so each spelling is kept in one
 * place and a text reads back to the value that wrote it.
 */
#include "results/result_row.h"

namespace sm {

const char* to_text(Prediction p) { return p == Prediction::Yes ? "yes" : "no"; }

const char* to_text(BandClass b) {
  switch (b) {
    case BandClass::None:
      return "";
    case BandClass::Yes:
      return "yes";
    case BandClass::Critical:
      return "critical";
    case BandClass::No:
      return "no";
  }
  return "";
}

const char* to_text(Score s) {
  switch (s) {
    case Score::None:
      return "";
    case Score::TP:
      return "TP";
    case Score::TN:
      return "TN";
    case Score::FN:
      return "FN";
    case Score::FP:
      return "FP";
  }
  return "";
}

// The match is exact: "yes" gives Yes, while "Yes" and "" give nullopt.
std::optional<Prediction> prediction_from(std::string_view text) {
  for (const Prediction p : {Prediction::No, Prediction::Yes})
    if (text == to_text(p)) return p;
  return std::nullopt;
}

// An empty text is a valid None, while nullopt means an unknown text. An enumerator left out of
// the list would not be read back.
std::optional<BandClass> band_class_from(std::string_view text) {
  for (const BandClass b : {BandClass::None, BandClass::Yes, BandClass::Critical, BandClass::No})
    if (text == to_text(b)) return b;
  return std::nullopt;
}

std::optional<Score> score_from(std::string_view text) {
  for (const Score s : {Score::None, Score::TP, Score::TN, Score::FN, Score::FP})
    if (text == to_text(s)) return s;
  return std::nullopt;
}

Observed observed_label(const Cell& cell) {
  const std::string* t = text_of(cell);
  // A number or a missing cell holds no text and counts as no label.
  if (t == nullptr) return Observed::None;
  if (*t == "Yes") return Observed::Yes;
  if (*t == "No") return Observed::No;
  return Observed::None;
}

Cell label_cell(Observed observed) {
  switch (observed) {
    case Observed::Yes:
      return std::string("Yes");
    case Observed::No:
      return std::string("No");
    case Observed::None:
      break;
  }
  return Cell{};
}

// "Yes" predicted No gives FN and "No" predicted Yes gives FP; a label such as "yes" or 1 gives
// None.
Score classify(const Cell& observed, Prediction prediction) {
  switch (observed_label(observed)) {
    case Observed::Yes:
      return prediction == Prediction::Yes ? Score::TP : Score::FN;
    case Observed::No:
      return prediction == Prediction::No ? Score::TN : Score::FP;
    case Observed::None:
      break;
  }
  return Score::None;
}

}  // namespace sm
