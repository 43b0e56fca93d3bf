// The form as entered, turned into an evaluation request: a pure function of
// the form model, so that every conversion rule is tested without widgets.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <string>

#include "app/form_model.h"
#include "indicators/evaluation.h"
#include "inputs/true_labels.h"

namespace sm {

struct FormRequest {
  std::optional<EvaluationRequest> request;
  std::string why;  // when there is none: which value did not convert, and how it reads
};

FormRequest request_from_form(const FormModel& form);

// The typed labels as a table; nothing when they cannot be read (in a batch
// before "Confirm", or after one that failed).
std::optional<LabelTable> typed_labels(const FormModel& form);

// Decimal notation with an optional sign, point and exponent; blanks around
// ignored. Nothing for an empty or any other text.
std::optional<double> text_real(const QString& text);
// Decimal digits with an optional sign: "10.5" and "1e2" are no whole numbers.
std::optional<std::int64_t> text_whole(const QString& text);

}  // namespace sm
