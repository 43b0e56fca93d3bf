// The form as typed, turned into an evaluation request: a pure function of
// texts and choices, so that every conversion rule is tested without widgets.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "indicators/evaluation.h"
#include "inputs/true_labels.h"

namespace sm {

// What the tab's entries and choices hold. An entry that is not on the form
// (the other run mode's, say) is nothing.
struct FormValues {
  IndicatorKind kind = IndicatorKind::NNGlobal;
  bool one_run = true;
  std::optional<QString> one_run_folder, parent_folder;
  std::vector<std::int64_t> runs;  // confirmed with "Confirm"
  std::optional<QString> max_time;
  bool critical_area = false;
  std::optional<QString> pos_threshold, neg_threshold;
  std::optional<QString> label_file;
  std::optional<LabelTable> typed_labels;  // nothing when they cannot be read
  bool same_key = true;
  std::optional<QString> key_file, key_common_name;
  std::optional<QString> save_folder, superplot_name, scatterplot_name, workbook_name;
  std::optional<QString> x_min, x_max;
  bool use_max_z = true;
  // The Vezid tabs: a workbook, or the times typed (one run, or per run once
  // the runs are confirmed).
  std::optional<QString> pretensioning_file;
  std::optional<QString> one_run_pretensioning;
  std::optional<std::vector<std::pair<std::int64_t, std::optional<QString>>>> run_pretensioning;
  int jobs = 1;
};

struct FormRequest {
  std::optional<EvaluationRequest> request;
  std::string why;  // when there is none: which value did not convert, and how it reads
};

FormRequest request_from_form(const FormValues& form);

// Decimal notation with an optional sign, point and exponent; blanks around
// ignored. Nothing for an empty or any other text.
std::optional<double> text_real(const QString& text);
// Decimal digits with an optional sign: "10.5" and "1e2" are no whole numbers.
std::optional<std::int64_t> text_whole(const QString& text);

}  // namespace sm
