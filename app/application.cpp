#include "app/application.h"

#include <QWidget>

#include "app/error_dialog.h"
#include "binout/errors.h"

namespace sm {

Application::Application(int& argc, char** argv, std::shared_ptr<Dialogs> dialogs)
    : QApplication(argc, argv), dialogs_(std::move(dialogs)) {}

bool Application::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    // Every failure is an analysis error here, whatever its kind.
    dialogs_->error(activeWindow(), "Analysis Error",
                    QString::fromStdString(error_report(Error(e.what())).text));
  } catch (...) {
    dialogs_->error(activeWindow(), "Analysis Error",
                    QString::fromStdString(error_report(Error("an unknown failure")).text));
  }
  return false;
}

}  // namespace sm
