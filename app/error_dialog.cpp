/*
 * Shows a failure as one error dialog whose title and text come from its report; the exception_ptr
 * overload rethrows to get the type back.
 */
#include "app/error_dialog.h"

#include <iostream>
#include <typeinfo>

#include "base/error_table.h"
#include "base/errors.h"

namespace sm {

void show_error(Dialogs& dialogs, QWidget* parent, const std::exception& e) {
  const ErrorReport report = error_report(e);
  // Only a report marked unexpected also goes to stderr, with the exception's dynamic type.
  if (report.unexpected) {
    std::cerr << "Analysis error (" << typeid(e).name() << "): " << e.what() << std::endl;
  }
  dialogs.error(parent, QString::fromStdString(report.title),
                QString::fromUtf8(report.text.c_str()));
}

void show_error(Dialogs& dialogs, QWidget* parent, const std::exception_ptr& failure) {
  try {
    // Must not be null, as std::rethrow_exception requires.
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    show_error(dialogs, parent, e);
  } catch (...) {
    show_error(dialogs, parent, Error("an unknown failure"));
  }
}

}  // namespace sm
