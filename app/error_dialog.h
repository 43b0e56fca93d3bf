// The one place that turns a failure into the window's dialog: its kind gives
// the title ("File Error:", "Value Error", "Analysis Error").
#pragma once

#include <exception>

#include "plot/dialogs.h"

namespace sm {

void show_error(Dialogs& dialogs, QWidget* parent, const std::exception& e);
// The same for a failure caught on a worker and handed back.
void show_error(Dialogs& dialogs, QWidget* parent, const std::exception_ptr& failure);

}  // namespace sm
