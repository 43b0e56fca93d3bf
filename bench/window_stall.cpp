// The window evaluating a batch with all three outputs (offscreen): the
// longest time the event loop of the window's thread did not turn. Prints it
// last, in ms. Usage: bench_window_stall BATCH_DIR RUNS
#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "app/tabs.h"
#include "bench/window_setup.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s BATCH_DIR RUNS\n", argv[0]);
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QString batch = QString::fromLocal8Bit(argv[1]);
  const QString runs = QString::fromLocal8Bit(argv[2]);
  QTemporaryDir out;
  sm::NN3GlobalTab tab(nullptr, std::make_shared<sm::bench::PrintingDialogs>());
  sm::bench::fill_batch(tab, batch, runs, out.path());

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
    tab.findChild<QAbstractButton*>("run_button")->click();
    longest = std::max(longest, clock.nsecsElapsed() - before);
  });
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (clock.elapsed() > 100 && !tab.evaluation_running()) QApplication::quit();
  });
  poll.start(10);
  QApplication::exec();
  std::printf("status: %s\n", qPrintable(tab.status_text()));
  std::printf("evaluation with figures and workbook: %.2f s\n",
              static_cast<double>(clock.elapsed()) / 1000.0);
  std::printf("longest event-loop stall: %.1f ms\n", static_cast<double>(longest) / 1e6);
  return 0;
}
