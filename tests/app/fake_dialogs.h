// The dialogs of the window answered by a test: what was shown is kept as
// "title|text", questions get `answer_yes`, choosers `chosen`.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "plot/dialogs.h"

namespace sm {

// Answers each dialog call at once from preset fields and opens no window, so a test sets the
// answer before the action that asks and reads `shown` afterwards.
class FakeDialogs : public Dialogs {
 public:
  // Grows in call order until the test clears it.
  std::vector<QString> shown;  // "title|text"
  bool answer_yes = true;
  // Not used up by a call: later choosers get the same path, or none while it is unset.
  std::optional<QString> chosen;
  void error(QWidget*, const QString& title, const QString& text) override {
    shown.push_back(title + "|" + text);
  }
  void information(QWidget*, const QString& title, const QString& text) override {
    shown.push_back(title + "|" + text);
  }
  bool ask_yes_no(QWidget*, const QString& title, const QString& text) override {
    shown.push_back(title + "|" + text);
    return answer_yes;
  }
  std::optional<QString> choose_directory(QWidget*) override { return chosen; }
  // An empty list makes value(0) an empty string, so the check fails without reading out of range;
  // this call leaves `shown` unchanged.
  std::optional<QString> choose_file(QWidget*, const QStringList& filters) override {
    EXPECT_EQ(filters.value(0), "All files (*.*)");
    return chosen;
  }
  std::optional<QString> choose_save_file(QWidget*, const QString& filter) override {
    shown.push_back("save|" + filter);
    return chosen;
  }
  std::optional<QString> choose_figure_file(QWidget*, const QString& suggested) override {
    shown.push_back("figure|" + suggested);
    return chosen;
  }
};

}  // namespace sm
