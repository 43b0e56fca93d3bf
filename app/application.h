// The window's application object: an exception that would leave a slot or
// an event handler anywhere in the window is caught here, at one place, and
// shown as "Analysis Error" instead of ending the program.
#pragma once

#include <QApplication>
#include <memory>

#include "plot/dialogs.h"

namespace sm {

class Application : public QApplication {
 public:
  Application(int& argc, char** argv, std::shared_ptr<Dialogs> dialogs = standard_dialogs());
  bool notify(QObject* receiver, QEvent* event) override;

 private:
  std::shared_ptr<Dialogs> dialogs_;
};

}  // namespace sm
