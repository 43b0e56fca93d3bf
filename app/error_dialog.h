// The one place that turns a failure into the window's dialog: its kind gives
// the title ("File Error:", "Value Error", "Analysis Error").
#pragma once

#include <exception>

#include "plot/dialogs.h"

namespace sm {

void show_error(Dialogs& dialogs, QWidget* parent, const std::exception& e);

}  // namespace sm
