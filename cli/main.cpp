// submarining-cli: the headless counterpart of the window.
#include <malloc.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <QApplication>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <memory>

#include "binout/errors.h"
#include "cli/binout_commands.h"
#include "cli/evaluate_command.h"
#include "cli/progress_line.h"
#include "cli/report_error.h"
#include "cli/result_output.h"
#include "engine/demo_batch.h"
#include "engine/result_csv.h"
#include "plot/figure_export.h"

namespace {

// Ctrl-C asks the evaluation to stop; it then writes nothing and exits 130.
std::atomic<bool> interrupted{false};

void on_interrupt(int) { interrupted.store(true); }

}  // namespace

int main(int argc, char** argv) try {
  // A batch allocates the same large arrays run after run: keep freed memory
  // for the next run instead of returning it and faulting it in again.
  mallopt(M_MMAP_THRESHOLD, 256 << 20);
  mallopt(M_TRIM_THRESHOLD, 512 << 20);
  CLI::App app{"Submarining evaluation of human-body-model sled simulations"};
  app.require_subcommand(1);

  auto* binout = app.add_subcommand("binout", "Inspect binout (LSDA) files");
  binout->require_subcommand(1);
  std::string pattern;
  std::vector<std::string> names;
  bool json = false;
  auto* read = binout->add_subcommand("read", "Print what a path of names reads from a binout");
  read->add_option("PATTERN", pattern, "File-name pattern of the binout files")->required();
  read->add_option("NAME", names, "Directory names, then optionally a variable name");
  read->add_flag("--json", json, "Print one JSON value");

  std::vector<std::string> files;
  auto* tree =
      binout->add_subcommand("tree", "Print the whole tree of LSDA files with their values");
  tree->add_option("FILE", files, "LSDA files, read as one with their continuations")->required();
  tree->add_flag("--json", json, "Print one JSON array");

  std::string demo_dir;
  sm::DemoOptions demo_options;
  auto* demo = app.add_subcommand("demo", "Write a demo batch of sled runs");
  demo->add_option("DIR", demo_dir, "Folder to write the batch into")->required();
  demo->add_option("--runs", demo_options.runs, "Number of runs")->check(CLI::Range(1, 100000));
  demo->add_option("--states", demo_options.states, "Output states per run")
      ->check(CLI::Range(2, 10000000));
  demo->add_option("--nodes", demo_options.nodes, "Output nodes per run")
      ->check(CLI::Range(30, 10000000));
  demo->add_option("--seed", demo_options.seed, "Seed of the run variations");

  sm::cli::EvaluateOptions evaluate_options;
  auto* evaluate =
      app.add_subcommand("evaluate", "Evaluate one run or a batch and write figures and workbook");
  sm::cli::add_evaluate_options(*evaluate, evaluate_options);

  sm::EvaluationRequest request;
  try {
    app.parse(argc, argv);
    if (evaluate->parsed()) request = sm::cli::make_request(evaluate_options);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    app.exit(e);
    return 2;
  }

  try {
    if (read->parsed()) {
      sm::cli::binout_read(std::cout, pattern, names, json);
    } else if (tree->parsed()) {
      sm::cli::binout_tree(std::cout, files, json);
    } else if (demo->parsed()) {
      sm::write_demo_batch(demo_dir, demo_options);
    } else if (evaluate->parsed()) {
      // Progress only for a person watching a terminal.
      std::unique_ptr<sm::cli::ProgressLine> progress;
      if (::isatty(STDERR_FILENO) != 0 && !evaluate_options.quiet) {
        progress = std::make_unique<sm::cli::ProgressLine>(std::cerr, [] {
          return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
              .count();
        });
        request.progress = [&progress](int done, int total) { progress->runs(done, total); };
        request.writing = [&progress] { progress->writing(); };
      }
      // Figures are drawn with the GUI toolkit: without a display, off screen.
      std::unique_ptr<QApplication> qt;
      if (request.settings.save_direc && !request.settings.save_direc->empty()) {
        if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) {
          qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        // The toolkit's notes about the session (no runtime folder, fonts) are not the user's
        // business.
        qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext&, const QString& message) {
              if (type == QtCriticalMsg || type == QtFatalMsg)
                std::cerr << message.toStdString() << '\n';
            });
        static int qt_argc = 1;
        static char qt_name[] = "submarining-cli";
        static char* qt_argv[] = {qt_name, nullptr};
        qt = std::make_unique<QApplication>(qt_argc, qt_argv);
        request.save_figure = [](const sm::Figure& figure, const std::string& path,
                                 const std::string& target) { sm::save_fig(figure, path, target); };
      }
      struct sigaction action {};
      action.sa_handler = on_interrupt;
      sigemptyset(&action.sa_mask);
      ::sigaction(SIGINT, &action, nullptr);
      ::sigaction(SIGTERM, &action, nullptr);
      request.cancel = &interrupted;
      const sm::Evaluation result = [&] {
        // The line goes before anything else is printed, also after a failure.
        struct Clear {
          sm::cli::ProgressLine* line;
          ~Clear() {
            if (line != nullptr) line->finish();
          }
        } clear{progress.get()};
        return sm::evaluate(request);
      }();
      // Standard output carries the result table only.
      for (const std::string& f : result.figures_written) std::cerr << "saved " << f << '\n';
      if (!evaluate_options.curves.empty()) {
        const auto files = sm::write_distance_curves(evaluate_options.curves, result.rows,
                                                     result.superplot, result.notes);
        std::cerr << "saved " << files.size() << " distance histories in "
                  << evaluate_options.curves << std::endl;
      }
      for (const std::string& w : result.warnings) std::cerr << "warning: " << w << '\n';
      if (evaluate_options.format == "csv") {
        std::cout << sm::result_table_csv(result.rows);
      } else if (evaluate_options.format == "json") {
        sm::cli::print_result_json(std::cout, result.indicator_name, result.rows);
      } else {
        sm::cli::print_result_table(std::cout, result.rows);
      }
    }
    std::cout.flush();
  } catch (const sm::Cancelled& e) {
    std::cerr << e.what() << '\n';
    return 130;
  } catch (const std::exception& e) {
    return sm::cli::report_error(std::cerr, e);
  }
  return 0;
} catch (const std::exception& e) {  // setting up the options failed
  std::cerr << "Analysis Error: " << e.what() << '\n';
  return 1;
}
