#include "app/main_application.h"

#include <QApplication>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/tabs.h"

namespace sm {

MainApplication::MainApplication(QWidget* r, std::shared_ptr<Dialogs> dialogs)
    : root(r), dialogs_(std::move(dialogs)) {
  create_notebook();
  // Closing the window ends the program; the event loop stops first.
  root->setAttribute(Qt::WA_QuitOnClose, true);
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
  QApplication::quit();
  root->close();
}

}  // namespace sm
