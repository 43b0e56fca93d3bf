/*
 * Makes word-wrapping labels and reads numbers from line edits, giving nothing for a null entry or
 * a text that form_request's conversions refuse.
 */
#include "app/form_values.h"

#include <QLabel>
#include <QLineEdit>

#include "app/form_request.h"

namespace sm {

QLabel* wrapped_label(const QString& text) {
  auto* label = new QLabel(text);
  label->setWordWrap(true);
  return label;
}

std::optional<double> entry_real(const QLineEdit* e) {
  return e == nullptr ? std::nullopt : text_real(e->text());
}

std::optional<std::int64_t> entry_whole(const QLineEdit* e) {
  return e == nullptr ? std::nullopt : text_whole(e->text());
}

}  // namespace sm
