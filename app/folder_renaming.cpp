// "Rename" and "Undo rename": numeric prefixes on the run folders, so that
// the engine finds a run's folder by its number.
#include <QDir>
#include <QLineEdit>
#include <algorithm>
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
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(*dir)) {
      if (e.is_directory()) names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());  // plain character-code order
    int number = 1;
    for (const std::string& name : names) {
      const fs::path from = *dir / name;
      const fs::path to = *dir / (std::to_string(number++) + "_" + name);
      if (fs::exists(to))
        throw fs::filesystem_error("the target exists", from, to,
                                   std::make_error_code(std::errc::file_exists));
      fs::rename(from, to);
      std::cout << "Renamed " << from.string() << " to " << to.string() << std::endl;
    }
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
    std::vector<fs::path> folders;
    for (const auto& e : fs::directory_iterator(*dir)) {
      if (e.is_directory()) folders.push_back(e.path());
    }
    for (const fs::path& from : folders) {
      const std::string name = from.filename().string();
      const auto underscore = name.find('_');
      if (underscore == std::string::npos || underscore == 0)
        continue;  // "123" alone keeps its name
      const std::string prefix = name.substr(0, underscore);
      if (!std::all_of(prefix.begin(), prefix.end(), [](char c) { return c >= '0' && c <= '9'; }))
        continue;
      const std::string rest = name.substr(underscore + 1);
      if (rest.empty()) continue;
      const fs::path to = *dir / rest;
      if (fs::exists(to))
        throw fs::filesystem_error("the target exists", from, to,
                                   std::make_error_code(std::errc::file_exists));
      fs::rename(from, to);
      std::cout << "Restored " << from.string() << " to " << to.string() << std::endl;
    }
  } catch (const std::exception& e) {
    dialogs_->error(this, "Error",
                    QString("An error occurred while restoring folder names: %1").arg(e.what()));
    return;
  }
  dialogs_->information(this, "Success", "All folder names have been restored successfully.");
}

}  // namespace sm
