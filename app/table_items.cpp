/*
 * Makes the read-only cells of the result tables, keeping apart the text shown, the value sorted
 * by and the digits copied. Both kinds of cell start in text_item; number_item adds the value, and
 * its one-argument form also the full digits, which copied_text prefers over the text.
 */
#include "app/table_items.h"

#include <QTableWidgetItem>

#include "results/result_csv.h"
#include "results/shown_number.h"

namespace sm {

namespace {

// The value a number cell keeps beside its text.
constexpr int kValueRole = Qt::UserRole + 7;
// Its every digit, where what is shown is rounded.
constexpr int kFullRole = Qt::UserRole + 8;

class ResultItem : public QTableWidgetItem {
 public:
  using QTableWidgetItem::QTableWidgetItem;
  // Two numbers compare by value, so 9 comes before 10, although as texts "10" comes first. A cell
  // with a value is less than one without, and two without compare as texts.
  bool operator<(const QTableWidgetItem& other) const override {
    const QVariant a = data(kValueRole);
    const QVariant b = other.data(kValueRole);
    if (a.isValid() && b.isValid()) return a.toDouble() < b.toDouble();
    if (a.isValid() != b.isValid()) return a.isValid();
    return text() < other.text();
  }
};

}  // namespace

QTableWidgetItem* text_item(const QString& text) {
  auto* item = new ResultItem(text);
  item->setFlags(item->flags() & ~Qt::ItemIsEditable);
  return item;
}

QTableWidgetItem* text_item(const std::string& text) {
  return text_item(QString::fromStdString(text));
}

QTableWidgetItem* number_item(double value, const QString& shown) {
  QTableWidgetItem* item = text_item(shown);
  item->setData(kValueRole, value);
  item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return item;
}

QTableWidgetItem* number_item(double value) {
  QTableWidgetItem* item = number_item(value, shown_text(value));
  const QString full = QString::fromStdString(real_text(value));
  item->setData(kFullRole, full);
  item->setToolTip(full);
  return item;
}

QString shown_text(double value) { return QString::fromStdString(shown_number(value)); }

QString copied_text(const QTableWidgetItem& item) {
  const QVariant full = item.data(kFullRole);
  return full.isValid() ? full.toString() : item.text();
}

}  // namespace sm
