// submarining-cli: the headless counterpart of the window.
#include <malloc.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <atomic>
#include <csignal>
#include <iostream>

#include "base/error_table.h"
#include "base/version.h"
#include "cli/binout_commands.h"
#include "cli/checked_output.h"
#include "cli/compare_command.h"
#include "cli/evaluate_command.h"
#include "cli/health_command.h"
#include "cli/predict_command.h"
#include "cli/prepare_key_command.h"
#include "cli/run_evaluation.h"
#include "cli/suggest_command.h"
#include "demo_batch/demo_batch.h"

namespace {

// Ctrl-C asks the evaluation to stop; it then writes nothing and exits 130.
std::atomic<bool> interrupted{false};

// Does no more than store to an atomic flag, because little else is allowed inside a signal
// handler. The commands read the flag through the pointer main hands them.
void on_interrupt(int) { interrupted.store(true); }

// Called just before a command that can be cancelled. The binout and demo commands don't call it,
// so Ctrl-C keeps its previous action there. SIGTERM is treated like Ctrl-C. The zeroed structure
// leaves SA_RESTART off, so a blocking system call may return early with EINTR when a signal
// arrives.
void catch_interrupts() {
  struct sigaction action {};
  action.sa_handler = on_interrupt;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
}

}  // namespace

int main(int argc, char** argv) try {
  // Write failures on either stream fail the command.
  sm::cli::CheckedStandardStreams streams;
  // A batch allocates the same large arrays run after run: keep freed memory
  // for the next run instead of returning it and faulting it in again.
  mallopt(M_MMAP_THRESHOLD, 256 << 20);
  // The shifts count in MiB: 512 << 20 is 512 MiB. Free memory at the top of the heap goes back to
  // the system once it exceeds this amount.
  mallopt(M_TRIM_THRESHOLD, 512 << 20);
  // Named, not taken from argv[0]: help texts (and the manual page made from
  // them) show the command as it is typed.
  CLI::App app{"Submarining evaluation of human-body-model sled simulations", "submarining-cli"};
  app.set_version_flag("--version", "submarining-cli " + sm::program_version() + " (commit " +
                                        sm::program_commit() + ")");
  // Exactly one subcommand must be given, so the chain of parsed() tests further down runs a
  // single branch. binout sets the same rule for read and tree.
  app.require_subcommand(1);

  auto* binout = app.add_subcommand("binout", "Inspect binout (LSDA) files");
  binout->require_subcommand(1);
  // CLI11 keeps references to the option variables and fills them in app.parse, so they are
  // declared here in main and not in an inner scope.
  std::string pattern;
  std::vector<std::string> names;
  // Shared by read and tree, which is possible because just one of the two can be parsed in a
  // call.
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
  auto* demo_runs =
      demo->add_option("--runs", demo_options.runs, "Number of runs")->check(CLI::Range(1, 100000));
  demo->add_option("--states", demo_options.states, "Output states per run")
      ->check(CLI::Range(2, 10000000));
  demo->add_option("--nodes", demo_options.nodes, "Output nodes per run")
      ->check(CLI::Range(30, 10000000));
  demo->add_option("--seed", demo_options.seed, "Seed of the run variations");
  // Kept as text until the demo branch turns it into an enumeration. IsMember leaves two possible
  // values, so the test for "solver" there is enough and the other case is "demo". The response
  // option works the same way.
  std::string demo_layout = "demo";
  demo->add_option("--layout", demo_layout,
                   "demo (run.binout*: nodout and glstat) or solver (job.binout*, as the solver "
                   "writes a job: nodout's metadata, glstat, rcforc and matsum between its "
                   "states, a 59 KB keyword file)")
      ->check(CLI::IsMember({"demo", "solver"}));
  std::string demo_response = "linear";
  demo->add_option("--response", demo_response,
                   "The demo's truth: linear (the depth linear in each parameter) or curved (the "
                   "two strong parameters interact and bend the edge of the safe region)")
      ->check(CLI::IsMember({"linear", "curved"}));
  demo->add_option("--scatter", demo_options.scatter,
                   "Each side's scatter of the depth, mm (uniform +-)")
      ->check(CLI::Range(0.0, 20.0));
  // The design file itself lists the runs to write, so it can't be combined with a number of runs.
  demo->add_option("--design", demo_options.design,
                   "The runs to write (.csv or .xlsx: \"Simulation run\" and the four "
                   "parameters), into a new batch or added to the one in DIR")
      ->excludes(demo_runs);

  sm::cli::EvaluateOptions evaluate_options;
  auto* evaluate =
      app.add_subcommand("evaluate", "Evaluate one run or a batch and write figures and workbook");
  sm::cli::add_evaluate_options(*evaluate, evaluate_options);
  // Copies the whole of argv, program name included, before parsing starts.
  evaluate_options.command_line.assign(argv, argv + argc);

  sm::cli::CompareOptions compare_options;
  auto* compare = app.add_subcommand(
      "compare", "Compare two evaluations of the same runs: a baseline and a variant");
  sm::cli::add_compare_options(*compare, compare_options);
  compare_options.command_line.assign(argv, argv + argc);

  sm::cli::HealthOptions health_options;
  auto* health = app.add_subcommand(
      "health", "Check the solver record (glstat, messag, d3hsp) of a run or a batch");
  sm::cli::add_health_options(*health, health_options);

  sm::cli::PrepareKeyOptions prepare_options;
  auto* prepare = app.add_subcommand(
      "prepare-key",
      "Write the marked keyword file (ASIS nodes, lap-belt set, local frame) from a model deck");
  sm::cli::add_prepare_key_options(*prepare, prepare_options);

  sm::cli::PredictOptions predict_options;
  auto* predict = app.add_subcommand(
      "predict", "Predict the minimal distances at given parameters from a batch's results");
  sm::cli::add_predict_options(*predict, predict_options);

  sm::cli::SuggestOptions suggest_options;
  auto* suggest = app.add_subcommand(
      "suggest", "Propose the next runs where the safe region's edge is least certain");
  sm::cli::add_suggest_options(*suggest, suggest_options);

  // Declared outside the try block because the evaluate branch uses it later. It is built inside,
  // so a CLI::ValidationError from make_request counts as bad usage. Exceptions that aren't
  // CLI11's pass on to the handler at the end of main.
  sm::EvaluationRequest request;
  try {
    app.parse(argc, argv);
    if (evaluate->parsed()) request = sm::cli::make_request(evaluate_options);
  } catch (const CLI::CallForHelp& e) {
    // The help and version exceptions derive from CLI::ParseError too, so they must be caught
    // before it, or asking for help would exit with 2. app.exit prints their text and returns 0.
    return streams.finish(app.exit(e));
  } catch (const CLI::CallForAllHelp& e) {
    return streams.finish(app.exit(e));
  } catch (const CLI::CallForVersion& e) {
    return streams.finish(app.exit(e));
  } catch (const CLI::ParseError& e) {
    // Called for the message it prints. Its return value is dropped because CLI11 has a different
    // code for each kind of error, while this program exits with 2 for them all.
    app.exit(e);
    return streams.finish(2);
  }

  int status = 0;
  try {
    // The nested commands are tested themselves; testing binout would not tell read from tree.
    if (read->parsed()) {
      sm::cli::binout_read(std::cout, pattern, names, json);
    } else if (tree->parsed()) {
      sm::cli::binout_tree(std::cout, files, json);
    } else if (demo->parsed()) {
      demo_options.layout = demo_layout == "solver" ? sm::DemoLayout::Solver : sm::DemoLayout::Demo;
      demo_options.response =
          demo_response == "curved" ? sm::DemoResponse::Curved : sm::DemoResponse::Linear;
      sm::write_demo_batch(demo_dir, demo_options);
    } else if (evaluate->parsed()) {
      // The handlers go in before the work starts, so an interrupt during the run sets the flag
      // instead of ending the process at once.
      catch_interrupts();
      sm::cli::run_evaluation(request, evaluate_options, std::cout, std::cerr, &interrupted);
    } else if (compare->parsed()) {
      catch_interrupts();
      sm::cli::run_compare(compare_options, std::cout, std::cerr, &interrupted);
    } else if (health->parsed()) {
      catch_interrupts();
      sm::cli::run_health(health_options, std::cout, &interrupted);
    } else if (predict->parsed()) {
      catch_interrupts();
      sm::cli::run_predict(predict_options, std::cout, std::cerr, &interrupted);
    } else if (suggest->parsed()) {
      catch_interrupts();
      sm::cli::run_suggest(suggest_options, std::cout, std::cerr, &interrupted);
    } else if (prepare->parsed()) {
      catch_interrupts();
      sm::cli::run_prepare_key(prepare_options, std::cout, std::cerr, &interrupted);
    }
  } catch (const std::exception& e) {
    // The status is stored and not returned here, so a failed command still passes through
    // streams.finish like a successful one.
    const sm::ErrorReport report = sm::error_report(e);
    std::cerr << report.line(e) << '\n';
    status = report.exit_status;
  }
  // The command's status goes in and the process's status comes out, so a failed write can still
  // turn a successful command into a failure.
  return streams.finish(status);
} catch (const std::exception& e) {  // setting up the options failed
  // The locals of main, streams among them, are already destroyed when a function try block's
  // handler runs. That is why this path writes to std::cerr and returns the status directly.
  const sm::ErrorReport report = sm::error_report(e);
  std::cerr << report.line(e) << '\n';
  return report.exit_status;
}
