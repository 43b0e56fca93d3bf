// The benchmarks' dialogs: errors printed on stderr, every question answered
// "no", so that a benchmark never waits for a person.
#pragma once

#include <cstdio>
#include <optional>

#include "plot/dialogs.h"

namespace sm::bench {

class PrintingDialogs : public Dialogs {
 public:
  void error(QWidget*, const QString& title, const QString& text) override {
    std::fprintf(stderr, "%s: %s\n", qPrintable(title), qPrintable(text));
  }
  void information(QWidget*, const QString&, const QString&) override {}
  bool ask_yes_no(QWidget*, const QString&, const QString&) override { return false; }
  std::optional<QString> choose_directory(QWidget*) override { return std::nullopt; }
  std::optional<QString> choose_file(QWidget*, const QStringList&) override { return std::nullopt; }
  std::optional<QString> choose_save_file(QWidget*, const QString&) override {
    return std::nullopt;
  }
  std::optional<QString> choose_figure_file(QWidget*, const QString&) override {
    return std::nullopt;
  }
};

}  // namespace sm::bench
