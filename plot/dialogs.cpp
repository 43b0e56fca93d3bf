/*
 * Implements the Dialogs interface with Qt's modal message boxes and file choosers. Each call
 * blocks until the user has answered, and a cancelled chooser comes back as nullopt.
 */
#include "plot/dialogs.h"

#include <QFileDialog>
#include <QMessageBox>

#include "figures/figure_formats.h"

namespace sm {

namespace {

class StandardDialogs : public Dialogs {
 public:
  void error(QWidget* parent, const QString& title, const QString& text) override {
    QMessageBox::critical(parent, title, text);
  }
  void information(QWidget* parent, const QString& title, const QString& text) override {
    QMessageBox::information(parent, title, text);
  }
  bool ask_yes_no(QWidget* parent, const QString& title, const QString& text) override {
    // Anything but Yes counts as no, including closing the box with Escape.
    return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
  }
  std::optional<QString> choose_directory(QWidget* parent) override {
    const QString dir = QFileDialog::getExistingDirectory(parent);
    // Qt reports a cancelled chooser as an empty string; turning it into nullopt keeps callers
    // from using an empty path.
    if (dir.isEmpty()) return std::nullopt;
    return dir;
  }
  std::optional<QString> choose_file(QWidget* parent, const QStringList& filters) override {
    const QString file =
        QFileDialog::getOpenFileName(parent, QString(), QString(), filters.join(";;"));
    if (file.isEmpty()) return std::nullopt;
    return file;
  }
  std::optional<QString> choose_save_file(QWidget* parent, const QString& filter) override {
    const QString file = QFileDialog::getSaveFileName(parent, QString(), QString(), filter);
    if (file.isEmpty()) return std::nullopt;
    return file;
  }
  std::optional<QString> choose_figure_file(QWidget* parent, const QString& suggested) override {
    // The suggestion fills in the starting name, which the user may change.
    const QString file = QFileDialog::getSaveFileName(parent, "Save the figure", suggested,
                                                      QString::fromStdString(figure_file_filter()));
    if (file.isEmpty()) return std::nullopt;
    return file;
  }
};

}  // namespace

// The class is local to this source, so callers reach it through Dialogs alone.
std::shared_ptr<Dialogs> standard_dialogs() { return std::make_shared<StandardDialogs>(); }

}  // namespace sm
