// The main window: one notebook whose only page is the "NND" tab.
#pragma once

#include <memory>

#include "app/dialogs.h"

class QWidget;
class QTabWidget;

namespace sm {

class NN3GlobalTab;

class MainApplication {
 public:
  MainApplication(QWidget* root, std::shared_ptr<Dialogs> dialogs = standard_dialogs());
  void create_notebook();
  void on_closing();

  QWidget* root;
  QTabWidget* notebook = nullptr;
  NN3GlobalTab* tab = nullptr;

 private:
  std::shared_ptr<Dialogs> dialogs_;
};

}  // namespace sm
