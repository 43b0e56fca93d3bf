#include "app/main_application.h"

#include <QApplication>
#include <QEvent>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/tabs.h"

namespace sm {

MainApplication::MainApplication(QWidget* r, std::shared_ptr<Dialogs> dialogs)
    : root(r), dialogs_(std::move(dialogs)) {
  create_notebook();
  // Closing the window ends the program, also with plot windows open: a
  // running evaluation is cancelled and its worker ends first.
  root->setAttribute(Qt::WA_QuitOnClose, true);
  close_watch_ = std::make_unique<CloseWatch>(this);
  root->installEventFilter(close_watch_.get());
}

MainApplication::~MainApplication() = default;

bool MainApplication::CloseWatch::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Close && watched == app_->root) app_->on_closing();
  return QObject::eventFilter(watched, event);
}

void MainApplication::create_notebook() {
  auto* layout = new QVBoxLayout(root);
  layout->setContentsMargins(5, 2, 5, 2);
  notebook = new QTabWidget(root);
  notebook->setObjectName("notebook");
  tab = new NN3GlobalTab(notebook, dialogs_);
  notebook->addTab(tab, "NND");
  layout->addWidget(notebook);
}

void MainApplication::on_closing() {
  tab->end_evaluation();
  QApplication::quit();
}

}  // namespace sm
