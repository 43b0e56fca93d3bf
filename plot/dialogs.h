// Every question and message the window and its plot windows put to the
// user goes through this interface, so that tests can answer without a modal loop.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class QWidget;

namespace sm {

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  virtual void error(QWidget* parent, const QString& title, const QString& text) = 0;
  virtual void information(QWidget* parent, const QString& title, const QString& text) = 0;
  // true for "Yes".
  virtual bool ask_yes_no(QWidget* parent, const QString& title, const QString& text) = 0;
  virtual std::optional<QString> choose_directory(QWidget* parent) = 0;
  virtual std::optional<QString> choose_file(QWidget* parent, const QStringList& filters) = 0;
  // A file to write, e.g. with the filter "CSV files (*.csv)".
  virtual std::optional<QString> choose_save_file(QWidget* parent, const QString& filter) = 0;
  // The file to save a figure to (a plot window's Save), offered `suggested`.
  virtual std::optional<QString> choose_figure_file(QWidget* parent, const QString& suggested) = 0;
};

// Message boxes and file choosers of the toolkit.
std::shared_ptr<Dialogs> standard_dialogs();

}  // namespace sm
