// Small pieces the frames share: wrapped hint labels and numbers read from entries.
#pragma once

#include <cstdint>
#include <optional>

class QLabel;
class QLineEdit;
class QString;

namespace sm {

// A hint text that wraps within the width of its cell.
QLabel* wrapped_label(const QString& text);

// Decimal notation with an optional sign, point and exponent; blanks around
// ignored. Nothing for an empty text, any other text or a missing entry.
std::optional<double> entry_real(const QLineEdit* entry);
// Decimal digits with an optional sign: "10.5" and "1e2" are no whole numbers.
std::optional<std::int64_t> entry_whole(const QLineEdit* entry);

}  // namespace sm
