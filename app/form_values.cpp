#include "app/form_values.h"

#include <QLabel>
#include <QLineEdit>
#include <charconv>
#include <string>

namespace sm {

namespace {

template <typename T>
std::optional<T> parse(const QLineEdit* e) {
  if (e == nullptr) return std::nullopt;
  std::string t = e->text().trimmed().toStdString();
  if (!t.empty() && t.front() == '+') t.erase(0, 1);
  T v{};
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (t.empty() || ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
  return v;
}

}  // namespace

QLabel* wrapped_label(const QString& text) {
  auto* label = new QLabel(text);
  label->setWordWrap(true);
  return label;
}

std::optional<double> entry_real(const QLineEdit* e) { return parse<double>(e); }

std::optional<std::int64_t> entry_whole(const QLineEdit* e) { return parse<std::int64_t>(e); }

}  // namespace sm
