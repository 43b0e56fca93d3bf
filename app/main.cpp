// submarining: the desktop window.
#include <QWidget>

#include "app/application.h"
#include "app/main_application.h"
#include "app/theme.h"

int main(int argc, char** argv) {
  sm::Application app(argc, argv);
  QApplication::setApplicationName("submarining");
  app.setStyleSheet(sm::cosmo_style_sheet());
  QWidget root;
  root.setWindowTitle("Submarining evaluation");
  sm::MainApplication main_application(&root);
  // Every frame visible without resizing on a 1920 x 1080 screen.
  root.resize(1180, 920);
  root.show();
  return QApplication::exec();
}
