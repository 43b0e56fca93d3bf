// Read-only cells for every table of results the windows show: texts, and
// numbers shown rounded for reading that sort by their value (numbers before
// texts) and keep every digit for the tooltip and for copying.
#pragma once

#include <QString>
#include <string>

class QTableWidgetItem;

namespace sm {

QTableWidgetItem* text_item(const QString& text);
QTableWidgetItem* text_item(const std::string& text);
// Shown as `shown`, sorted by `value`, aligned to the right.
QTableWidgetItem* number_item(double value, const QString& shown);
// Shown rounded (shown_number); every digit that tells the double apart in
// its tooltip and in what a copy takes.
QTableWidgetItem* number_item(double value);

// A number as the windows show it (shown_number).
QString shown_text(double value);
// What copying a cell takes: a number's every digit, else its text.
QString copied_text(const QTableWidgetItem& item);

}  // namespace sm
