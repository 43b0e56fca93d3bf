// submarining: the desktop window.
#include <QWidget>
#include <cstring>
#include <iostream>
#include <optional>

#include "app/application.h"
#include "app/main_application.h"
#include "app/theme.h"
#include "base/version.h"

namespace {

// --help and --version answer before the window (and a display) is needed:
// the manual page is made from them when the program is built.
std::optional<int> answer_without_window(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--version") == 0) {
      std::cout << "submarining " << sm::program_version() << " (commit " << sm::program_commit()
                << ")\n";
      return 0;
    }
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::cout
          << "Usage: submarining [OPTIONS]\n"
             "The window of submarining: evaluates whether the pelvis of a human body model\n"
             "slides under the lap belt in sled simulations (one run or a batch), scores the\n"
             "predictions against observed labels, and shows and saves the distance histories,\n"
             "the scatter plots, the result table and a report. submarining-cli does the same\n"
             "from the command line.\n"
             "\n"
             "Options:\n"
             "  -h, --help     Print this help and exit\n"
             "  --version      Print the version and the commit built from, and exit\n"
             "\n"
             "Qt's own options are accepted too, for example -platform NAME and -style NAME.\n";
      return 0;
    }
  }
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  if (const auto status = answer_without_window(argc, argv)) return *status;
  sm::Application app(argc, argv);
  QApplication::setApplicationName("submarining");
  // The desktop entry's name, so that the desktop shows its icon for the window.
  QGuiApplication::setDesktopFileName("io.github.submarining.submarining");
  app.setStyleSheet(sm::cosmo_style_sheet());
  QWidget root;
  root.setWindowTitle("Submarining evaluation");
  sm::MainApplication main_application(&root);
  // Every frame visible without resizing on a 1920 x 1080 screen.
  root.resize(1180, 920);
  root.show();
  return QApplication::exec();
}
