// submarining-draw: draws the one figure it reads on standard input into its
// file, on its own main thread. A failure's kind and message go to standard
// output, one line of kind first, and the exit status is 1.
#include <sys/prctl.h>
#include <unistd.h>

#include <QApplication>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

#include "base/errors.h"
#include "base/write_all.h"
#include "figures/figure_codec.h"
#include "plot/figure_export.h"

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

}  // namespace

int main(int argc, char** argv) {
  // No drawing for a program that is gone: its end ends this one.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  try {
    const sm::FigureJob job = sm::decode_figure_job(read_input());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The toolkit's notes about the session (no runtime folder, fonts) are nobody's business.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    QApplication app(argc, argv);
    sm::draw_figure_file(job.figure, job.path, {job.shown_as, job.band_rows, job.logical_dpi});
  } catch (const std::exception& e) {
    try {
      sm::write_all(STDOUT_FILENO, std::string(sm::kind_name(e)) + "\n" + e.what());
    } catch (const sm::Error&) {
    }
    return 1;
  }
  return 0;
}
