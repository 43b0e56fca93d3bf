// Read-only cells for every table of results the windows show: texts, and
// numbers shown as text that sort by their value (numbers before texts).
#pragma once

#include <QString>
#include <string>

class QTableWidgetItem;

namespace sm {

QTableWidgetItem* text_item(const QString& text);
QTableWidgetItem* text_item(const std::string& text);
// Shown as `shown`, sorted by `value`, aligned to the right.
QTableWidgetItem* number_item(double value, const QString& shown);
// Shown with every digit that tells the double apart.
QTableWidgetItem* number_item(double value);

}  // namespace sm
