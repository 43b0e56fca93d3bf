// submarining-draw: draws the one figure it reads on standard input into its
// file, on its own main thread. Standard output carries its progress
// ("progress <done> <total>" lines); on a failure "failure", the failure's
// kind and its message follow, and the exit status is 1.
#include <sys/prctl.h>
#include <unistd.h>

#include <QApplication>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <string_view>

#include "base/errors.h"
#include "base/write_all.h"
#include "figures/figure_codec.h"
#include "plot/figure_export.h"
#include "plot/figure_plot.h"
#include "plot/parallel_drawing.h"

namespace {

std::string read_input() {
  std::string bytes;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw sm::IOError(std::string("cannot read the figure: ") + std::strerror(errno));
    if (n == 0) return bytes;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
}

// "--parent <pid>": the process that started this one.
pid_t parent_of(int argc, char** argv) {
  if (argc != 3 || std::string_view(argv[1]) != "--parent") return 0;
  return static_cast<pid_t>(std::strtol(argv[2], nullptr, 10));
}

}  // namespace

int main(int argc, char** argv) {
  // No drawing for a program that is gone: its end ends this one. A parent
  // that ended before that was asked for has left this process to another.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (const pid_t parent = parent_of(argc, argv); parent > 0 && ::getppid() != parent) return 1;
  try {
    const sm::FigureJob job = sm::decode_figure_job(read_input());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The toolkit's notes about the session (no runtime folder, fonts) are nobody's business.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    const auto progress = [](int done, int total) {
      sm::write_all(STDOUT_FILENO,
                    "progress " + std::to_string(done) + " " + std::to_string(total) + "\n");
    };
    // This process ends once its figure is written.
    sm::leave_plots_to_process_end();
    // Still one thread and no toolkit: the bands' drawers can be forked.
    if (const int processes = sm::drawing_processes(job); processes > 1) {
      sm::draw_in_processes(job, processes, progress);
      return 0;
    }
    int qt_argc = 1;
    QApplication app(qt_argc, argv);
    sm::draw_figure_file(job.figure, job.path,
                         {job.shown_as, job.band_rows, job.logical_dpi, progress});
    // The figure is written and its report sent (unbuffered): taking the
    // toolkit down would only keep the waiting program waiting.
    ::_exit(0);
  } catch (const std::exception& e) {
    try {
      sm::write_all(STDOUT_FILENO, std::string("failure\n") + sm::kind_name(e) + "\n" + e.what());
    } catch (const sm::Error&) {
    }
    return 1;
  }
  return 0;
}
