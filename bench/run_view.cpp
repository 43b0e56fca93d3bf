// The run view of one full-size run (offscreen): the time from opening the
// window until the run is read and drawn, and the time one slider step
// takes to redraw (the histories' cursor and the side view). Prints both
// last, in ms. Usage: bench_run_view BATCH_DIR [RUN] [SAVE.png]
#include <qcustomplot.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "app/run_view_window.h"
#include "bench/window_setup.h"
#include "indicators/evaluation.h"

namespace {

class SavingDialogs : public sm::bench::PrintingDialogs {
 public:
  QString file;
  std::optional<QString> choose_figure_file(QWidget*, const QString&) override {
    if (file.isEmpty()) return std::nullopt;
    return file;
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s BATCH_DIR [RUN] [SAVE.png]\n", argv[0]);
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const std::string batch = argv[1];
  const std::int64_t run = argc > 2 ? std::atoll(argv[2]) : 1;
  sm::EvaluationRequest request;
  request.settings.one_sim_run = false;
  request.settings.multi_sim_direc = batch;
  request.settings.multi_sim_indices = std::vector<std::int64_t>{run};
  request.settings.has_same_keyfile = true;
  request.settings.same_keyfile_path = batch + "/model.key";
  request.settings.max_time = 1000;
  request.settings.true_data_file = batch + "/labels.csv";
  auto evaluation = std::make_shared<const sm::Evaluation>(sm::evaluate(request));
  auto dialogs = std::make_shared<SavingDialogs>();

  QElapsedTimer clock;
  clock.start();
  auto* view = new sm::RunViewWindow(evaluation, 0, dialogs, nullptr);
  view->show();
  if (!QTest::qWaitFor([&] { return view->loaded(); }, 60000)) return 1;
  view->histories()->replot();
  view->side_view()->replot();
  const double open_ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;

  // Slider steps, each drawn at once; the slowest of them counts.
  const std::size_t steps = evaluation->records[0].times.size();
  double slowest = 0;
  for (std::size_t k = 0; k < 60; ++k) {
    QElapsedTimer step_clock;
    step_clock.start();
    view->set_step((k * 29) % steps);
    view->histories()->replot();
    view->side_view()->replot();
    slowest = std::max(slowest, static_cast<double>(step_clock.nsecsElapsed()) / 1e6);
  }
  if (argc > 3) {
    dialogs->file = argv[3];
    const auto& left = evaluation->records[0].left;
    view->set_step(
        static_cast<std::size_t>(std::min_element(left.begin(), left.end()) - left.begin()));
    view->save();
    if (!QTest::qWaitFor([&] { return !view->saving(); }, 60000)) return 1;
  }
  std::printf("states: %zu\n", steps);
  std::printf("run view open: %.1f ms\n", open_ms);
  std::printf("run view frame: %.1f ms\n", slowest);
  delete view;
  return 0;
}
