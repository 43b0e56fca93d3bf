// What the window benchmarks share: dialogs that never wait for a person
// (errors printed on stderr, every question answered "no"), and a tab filled
// in for a batch as a user would.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <cstdio>
#include <optional>

#include "app/tabs.h"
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

// Runs 1 to `runs` of `batch`, its keyword file and labels, max time 1000,
// every output into `out`.
inline void fill_batch(NN3GlobalTab& tab, const QString& batch, const QString& runs,
                       const QString& out) {
  tab.resize(1100, 900);
  tab.show();
  tab.findChild<QRadioButton*>("Multiple Simulation Runs")->click();
  tab.entry("multi_sim_direc_entry")->setText(batch);
  tab.entry("sim_indices_entry")->setText("1-" + runs);
  tab.findChild<QAbstractButton*>("Confirm")->click();
  tab.entry("key_file_entry")->setText(batch + "/model.key");
  tab.entry("true_label_file_entry")->setText(batch + "/labels.csv");
  tab.entry("max_time_entry")->setText("1000");
  tab.entry("save_direc_entry")->setText(out);
  QApplication::processEvents();
}

}  // namespace sm::bench
