// "Rename" and "Undo rename" in the window: the parent folder typed, a
// confirmation, the renaming, and its outcome in a dialog.
#include "runs/folder_renaming.h"

#include <QDir>
#include <QLineEdit>
#include <filesystem>
#include <iostream>

#include "app/base_tab.h"

namespace sm {

namespace {

namespace fs = std::filesystem;

// The parent directory typed, or nothing (after the error dialog) when it does not exist.
std::optional<fs::path> parent_directory(const QLineEdit* e, Dialogs& dialogs, QWidget* parent) {
  const QString text = e != nullptr ? e->text() : QString();
  const fs::path dir(text.toStdString());
  std::error_code ec;
  if (text.isEmpty() || !fs::is_directory(dir, ec)) {
    dialogs.error(parent, "Error", QString("The specified directory %1 does not exist.").arg(text));
    return std::nullopt;
  }
  return dir;
}

// Each rename on the output stream, as it happens.
RenamedFolder print_rename(const char* verb) {
  return [verb](const fs::path& from, const fs::path& to) {
    std::cout << verb << " " << from.string() << " to " << to.string() << std::endl;
  };
}

}  // namespace

void BaseTab::rename() {
  const auto dir = parent_directory(entry("multi_sim_direc_entry"), *dialogs_, this);
  if (!dir) return;
  if (!dialogs_->ask_yes_no(
          this, "Confirmation",
          QString("Are you sure you want to rename all folders in the directory:\n%1?")
              .arg(QString::fromStdString(dir->string())))) {
    return;
  }
  try {
    number_run_folders(*dir, print_rename("Renamed"));
  } catch (const std::exception& e) {
    dialogs_->error(this, "Error",
                    QString("An error occurred while renaming folders: %1").arg(e.what()));
    return;
  }
  dialogs_->information(this, "Success", "All folders have been renamed successfully.");
}

void BaseTab::undo_rename() {
  const auto dir = parent_directory(entry("multi_sim_direc_entry"), *dialogs_, this);
  if (!dir) return;
  if (!dialogs_->ask_yes_no(
          this, "Confirmation",
          QString("Are you sure you want to undo the rename of all folders in the directory:\n%1?")
              .arg(QString::fromStdString(dir->string())))) {
    return;
  }
  try {
    unnumber_run_folders(*dir, print_rename("Restored"));
  } catch (const std::exception& e) {
    dialogs_->error(this, "Error",
                    QString("An error occurred while restoring folder names: %1").arg(e.what()));
    return;
  }
  dialogs_->information(this, "Success", "All folder names have been restored successfully.");
}

}  // namespace sm
