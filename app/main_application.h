// The main window: one notebook whose only page is the "NND" tab.
#pragma once

#include <QObject>
#include <memory>

#include "plot/dialogs.h"

class QWidget;
class QTabWidget;

namespace sm {

class NN3GlobalTab;

class MainApplication {
 public:
  MainApplication(QWidget* root, std::shared_ptr<Dialogs> dialogs = standard_dialogs());
  ~MainApplication();
  MainApplication(const MainApplication&) = delete;
  MainApplication& operator=(const MainApplication&) = delete;
  void create_notebook();
  // The window's close request: a running evaluation is cancelled and its
  // worker ends, then the event loop stops.
  void on_closing();

  QWidget* root;
  QTabWidget* notebook = nullptr;
  NN3GlobalTab* tab = nullptr;

 private:
  class CloseWatch : public QObject {
   public:
    explicit CloseWatch(MainApplication* app) : app_(app) {}
    bool eventFilter(QObject* watched, QEvent* event) override;

   private:
    MainApplication* app_;
  };
  std::shared_ptr<Dialogs> dialogs_;
  std::unique_ptr<CloseWatch> close_watch_;
};

}  // namespace sm
