// "Rename" and "Undo rename" in the window: the parent folder typed, a
// confirmation, the renaming (runs/folder_renaming.h), and its outcome in a dialog.
#pragma once

#include "plot/dialogs.h"

class QLineEdit;
class QWidget;

namespace sm {

void rename_run_folders(QWidget* parent, Dialogs& dialogs, const QLineEdit* parent_entry);
void restore_run_folder_names(QWidget* parent, Dialogs& dialogs, const QLineEdit* parent_entry);

}  // namespace sm
