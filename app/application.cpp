#include "app/application.h"

#include <QWidget>

#include "app/error_dialog.h"
#include "base/errors.h"

namespace sm {

Application::Application(int& argc, char** argv, std::shared_ptr<Dialogs> dialogs)
    : QApplication(argc, argv), dialogs_(std::move(dialogs)) {}

bool Application::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    // Shown by its kind, as the run action shows it.
    show_error(*dialogs_, activeWindow(), e);
  } catch (...) {
    show_error(*dialogs_, activeWindow(), Error("an unknown failure"));
  }
  return false;
}

}  // namespace sm
