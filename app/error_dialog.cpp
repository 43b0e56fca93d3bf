#include "app/error_dialog.h"

#include <iostream>
#include <typeinfo>

#include "binout/errors.h"

namespace sm {

void show_error(Dialogs& dialogs, QWidget* parent, const std::exception& e) {
  if (dynamic_cast<const FileExistsError*>(&e) != nullptr) {
    dialogs.error(parent, "File Error:", QString::fromUtf8(e.what()));
  } else if (dynamic_cast<const ValueError*>(&e) != nullptr) {
    dialogs.error(parent, "Value Error", QString::fromUtf8(e.what()));
  } else {
    std::cerr << "Analysis error (" << typeid(e).name() << "): " << e.what() << std::endl;
    dialogs.error(
        parent, "Analysis Error",
        QString("An error occurred during analysis:\n%1").arg(QString::fromUtf8(e.what())));
  }
}

}  // namespace sm
