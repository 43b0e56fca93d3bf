// The plot window saving the 400-cell superplot (20000 x 12000 pixels) as
// PNG, offscreen: the longest time the event loop of the window's thread did
// not turn from the click on "Save" until the file is in place. Prints it
// last, in ms. Usage: bench_plot_save_stall [OUT_DIR]
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "bench/synthetic_superplot.h"
#include "bench/window_setup.h"
#include "plot/plot_window.h"

namespace {

class SavingDialogs : public sm::bench::PrintingDialogs {
 public:
  explicit SavingDialogs(QString file) : file_(std::move(file)) {}
  std::optional<QString> choose_figure_file(QWidget*, const QString&) override { return file_; }

 private:
  QString file_;
};

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QTemporaryDir temporary;
  const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temporary.path();
  const QString target = dir + "/superplot-400.png";
  QFile::remove(target);
  const int cells = std::getenv("CELLS") ? std::atoi(std::getenv("CELLS")) : 400;
  sm::bench::Synthetic indicator(cells, true);
  // Closed, and so deleted, when the application quits.
  auto* window = new sm::PlotWindow(indicator.superplot(cells), nullptr,
                                    std::make_shared<SavingDialogs>(target));
  sm::PlotWindow& w = *window;
  w.resize(1600, 1000);
  w.show();
  for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();

  // A timer that wants to fire every millisecond: the longest gap between two
  // of its turns is the longest the window could not answer.
  QElapsedTimer clock;
  qint64 last = 0, longest = 0;
  QTimer ticker;
  ticker.setInterval(1);
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    const qint64 now = clock.nsecsElapsed();
    longest = std::max(longest, now - last);
    last = now;
  });
  clock.start();
  ticker.start();
  QTimer::singleShot(0, [&] {
    const qint64 before = clock.nsecsElapsed();
    w.action("save")->trigger();
    longest = std::max(longest, clock.nsecsElapsed() - before);
  });
  // Done once the file is in place (it appears whole, by a rename).
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (QFileInfo::exists(target) || clock.elapsed() > 120000) QApplication::quit();
  });
  poll.start(10);
  QApplication::exec();
  std::printf("saved: %s (%lld bytes)\n", QFileInfo::exists(target) ? "yes" : "no",
              static_cast<long long>(QFileInfo(target).size()));
  std::printf("save took: %.2f s\n", static_cast<double>(clock.elapsed()) / 1000.0);
  std::printf("plot save stall: %.1f ms\n", static_cast<double>(longest) / 1e6);
  return QFileInfo::exists(target) ? 0 : 1;
}
