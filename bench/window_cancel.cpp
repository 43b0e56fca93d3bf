// The window writing the figures of a batch (offscreen): "Cancel" is pressed
// a while after the writing has begun, and the time until the window reports
// the evaluation ended is printed, with the longest event-loop stall.
// Usage: bench_window_cancel BATCH_DIR RUNS [DELAY_MS]
#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/tabs.h"
#include "bench/window_setup.h"

// One timer on the window's own thread both measures the stalls and drives the run: it notes when
// writing begins, presses Cancel, and quits the loop once the evaluation has ended. Each of these
// three times starts at -1 and is set once.
int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: %s BATCH_DIR RUNS [DELAY_MS]\n", argv[0]);
    return 2;
  }
  // Qt picks its platform while QApplication is constructed, so this must come first.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QString batch = QString::fromLocal8Bit(argv[1]);
  const QString runs = QString::fromLocal8Bit(argv[2]);
  const int delay_ms = argc == 4 ? std::atoi(argv[3]) : 1000;
  QTemporaryDir out;
  sm::NN3GlobalTab tab(nullptr, std::make_shared<sm::bench::PrintingDialogs>());
  sm::bench::fill_batch(tab, batch, runs, out.path());

  QElapsedTimer clock;
  qint64 last = 0, longest = 0, writing_at = -1, cancelled_at = -1, ended_at = -1;
  QTimer ticker;
  ticker.setInterval(1);
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    const qint64 now = clock.nsecsElapsed();
    // A blocked loop delivers its tick late: ticks at 5 ms and 47 ms count as a stall of 42 ms.
    longest = std::max(longest, now - last);
    last = now;
    auto* bar = tab.findChild<QProgressBar*>("evaluation_progress");
    if (writing_at < 0 && bar != nullptr && bar->format().startsWith("Writing")) writing_at = now;
    // Milliseconds to nanoseconds in 64 bits, since 1000 ms is already 1,000,000,000. With a delay
    // of 0, Cancel waits for the next tick, as now equals writing_at on this one.
    if (writing_at >= 0 && cancelled_at < 0 && now - writing_at > delay_ms * 1000000LL) {
      // Read again before the click, so that time spent inside the click counts.
      cancelled_at = clock.nsecsElapsed();
      tab.findChild<QAbstractButton*>("Cancel")->click();
    }
    if (cancelled_at >= 0 && ended_at < 0 && !tab.evaluation_running()) {
      ended_at = clock.nsecsElapsed();
      QApplication::quit();
    }
  });
  clock.start();
  ticker.start();
  QTimer::singleShot(0, [&] { tab.findChild<QAbstractButton*>("run_button")->click(); });
  QApplication::exec();
  std::printf("status: %s\n", qPrintable(tab.status_text()));
  std::printf("longest event-loop stall: %.1f ms\n", static_cast<double>(longest) / 1e6);
  std::printf("cancel during the figures: %.1f ms\n",
              static_cast<double>(ended_at - cancelled_at) / 1e6);
  return 0;
}
