/*
 * Runs the dialogs around numbering run folders and undoing it. Both actions take the same path:
 * check the typed directory, ask for confirmation, call the renaming with a callback that prints
 * each step, then report success or the exception's text. Nothing is renamed before the user has
 * said yes.
 */
#include "app/folder_renaming.h"

#include <QDir>
#include <QLineEdit>
#include <filesystem>
#include <iostream>

#include "runs/folder_renaming.h"

namespace sm {

namespace {

namespace fs = std::filesystem;

// The parent directory typed, or nothing (after the error dialog) when it does not exist.
std::optional<fs::path> parent_directory(const QLineEdit* e, Dialogs& dialogs, QWidget* parent) {
  // A null entry counts as empty text and ends in the same error dialog.
  const QString text = e != nullptr ? e->text() : QString();
  const fs::path dir(text.toStdString());
  std::error_code ec;
  // The error_code overload reports failure as false instead of throwing. A path to a plain file
  // is refused too.
  if (text.isEmpty() || !fs::is_directory(dir, ec)) {
    dialogs.error(parent, "Error", QString("The specified directory %1 does not exist.").arg(text));
    return std::nullopt;
  }
  return dir;
}

// Each rename on the output stream, as it happens.
RenamedFolder print_rename(const char* verb) {
  // The lambda keeps only the pointer to the verb, so the text must outlive it; the string
  // literals passed below do.
  return [verb](const fs::path& from, const fs::path& to) {
    std::cout << verb << " " << from.string() << " to " << to.string() << std::endl;
  };
}

}  // namespace

void rename_run_folders(QWidget* parent, Dialogs& dialogs, const QLineEdit* parent_entry) {
  const auto dir = parent_directory(parent_entry, dialogs, parent);
  if (!dir) return;
  if (!dialogs.ask_yes_no(
          parent, "Confirmation",
          QString("Are you sure you want to rename all folders in the directory:\n%1?")
              .arg(QString::fromStdString(dir->string())))) {
    return;
  }
  try {
    // If this throws partway, the lines already printed tell which folders had been renamed.
    number_run_folders(*dir, print_rename("Renamed"));
  } catch (const std::exception& e) {
    dialogs.error(parent, "Error",
                  QString("An error occurred while renaming folders: %1").arg(e.what()));
    // Leaves before the success dialog.
    return;
  }
  dialogs.information(parent, "Success", "All folders have been renamed successfully.");
}

void restore_run_folder_names(QWidget* parent, Dialogs& dialogs, const QLineEdit* parent_entry) {
  const auto dir = parent_directory(parent_entry, dialogs, parent);
  if (!dir) return;
  if (!dialogs.ask_yes_no(
          parent, "Confirmation",
          QString("Are you sure you want to undo the rename of all folders in the directory:\n%1?")
              .arg(QString::fromStdString(dir->string())))) {
    return;
  }
  try {
    // Same handling as for the renaming, with "Restored" in the printed lines.
    unnumber_run_folders(*dir, print_rename("Restored"));
  } catch (const std::exception& e) {
    dialogs.error(parent, "Error",
                  QString("An error occurred while restoring folder names: %1").arg(e.what()));
    return;
  }
  dialogs.information(parent, "Success", "All folder names have been restored successfully.");
}

}  // namespace sm
