// The 400-cell superplot (20000 x 12000 pixels) drawn to PNG by the figure
// drawer with one drawing process and with one per core, in paired rounds
// (the order alternating): the median seconds of each with the lowest and
// highest round, their ratio, and the peak memory of the drawer's processes
// together (the sum of their proportional set sizes, sampled every 50 ms).
// Every round checks that both files hold the same bytes.
// Usage: bench_superplot_cores [CELLS [ROUNDS [BAND_ROWS]]]
#include <QApplication>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/median.h"
#include "bench/synthetic_superplot.h"
#include "figures/figure_drawer.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

using sm::bench::median;

// A file that cannot be opened gives an empty string, which tree_pss_kib relies on when a process
// ends between the listing and the read.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// KiB of proportional set size of every process below `root`.
long tree_pss_kib(int root) {
  // Takes a snapshot of each process's parent first, then climbs from each process towards `root`;
  // the snapshot is needed because /proc lists processes without their tree.
  std::map<int, int> parent;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::istringstream stat(slurp(entry.path() / "stat"));
    std::string text;
    std::getline(stat, text);
    // The command name stands in parentheses and may itself hold spaces or ")", so fields are
    // counted from the last one: "12 (a b) S 7" leaves "S 7", parent 7.
    const auto close = text.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(text.substr(close + 2));
    char state = 0;
    int ppid = 0;
    rest >> state >> ppid;
    parent[std::stoi(name)] = ppid;
  }
  long total = 0;
  for (const auto& [pid, ppid] : parent) {
    // The climb starts at the parent, so `root` itself is not counted. With root 10, process 30
    // under 20 under 10 goes 20, 10 and counts; a chain that reaches 1, 0 or an unlisted parent
    // does not.
    int p = ppid;
    while (p > 1 && p != root) p = parent.count(p) ? parent[p] : 0;
    if (p != root) continue;
    // Proportional set size divides each shared page among the processes mapping it, so adding
    // processes up does not count shared memory twice.
    std::istringstream rollup(slurp("/proc/" + std::to_string(pid) + "/smaps_rollup"));
    for (std::string line; std::getline(rollup, line);)
      if (line.rfind("Pss:", 0) == 0) total += std::stol(line.substr(4));
  }
  return total;
}

// The peak is the highest sample, so a rise that falls between two samples is not seen.
struct Drawn {
  double seconds;
  long peak_kib;
};

// Set once by main before the first draw, then handed unchanged to every drawing; 0 when no
// argument is given.
int band_rows = 0;

// Draws the figure while a second thread samples memory. `peak` is a plain long: the sampler alone
// touches it until join(), after which reading it is free of races.
Drawn draw(const sm::Figure& figure, const std::string& path, int processes) {
  std::atomic<bool> done{false};
  long peak = 0;
  std::thread sampler([&] {
    while (!done) {
      peak = std::max(peak, tree_pss_kib(static_cast<int>(::getpid())));
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  });
  sm::DrawingOptions options;
  options.processes = processes;
  options.band_rows = band_rows;
  const auto start = Clock::now();
  sm::draw_figures({{&figure, path, path}}, nullptr, options);
  // Taken before the sampler is stopped, because join() may wait out a 50 ms sleep that is not
  // drawing time.
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  done = true;
  sampler.join();
  return {seconds, peak};
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int cells = argc > 1 ? std::atoi(argv[1]) : 400;
  // Fewer than 7 rounds are raised to 7, so asking for 3 runs 7.
  const int rounds = std::max(7, argc > 2 ? std::atoi(argv[2]) : 7);
  band_rows = argc > 3 ? std::atoi(argv[3]) : 0;
  sm::bench::Synthetic indicator(cells, false);
  const sm::Figure superplot = indicator.superplot(cells);
  const fs::path dir =
      fs::temp_directory_path() / ("bench_superplot_cores-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::vector<double> one, every, ratios;
  long one_peak = 0, every_peak = 0;
  for (int r = 0; r < rounds; ++r) {
    Drawn a{}, b{};
    // Even rounds draw with one process first, odd rounds with one per core first (0 processes),
    // so that slow drift of the machine does not favour one side.
    if (r % 2 == 0) {
      a = draw(superplot, dir / "one.png", 1);
      b = draw(superplot, dir / "every.png", 0);
    } else {
      b = draw(superplot, dir / "every.png", 0);
      a = draw(superplot, dir / "one.png", 1);
    }
    // Compared outside the timed part; a difference ends the benchmark with 1, before this round's
    // times are recorded.
    if (slurp(dir / "one.png") != slurp(dir / "every.png")) {
      std::fprintf(stderr, "round %d: the files differ\n", r + 1);
      return 1;
    }
    one.push_back(a.seconds);
    every.push_back(b.seconds);
    // Divided within the round, so both times saw similar conditions: 2 s against 8 s gives 0.25,
    // and below 1 means one per core was faster.
    ratios.push_back(b.seconds / a.seconds);
    one_peak = std::max(one_peak, a.peak_kib);
    every_peak = std::max(every_peak, b.peak_kib);
  }
  fs::remove_all(dir);
  const auto print = [](const char* name, const std::vector<double>& v, long peak) {
    std::printf("%-22s median %6.2f s (%.2f-%.2f), peak %4ld MB\n", name, median(v),
                *std::min_element(v.begin(), v.end()), *std::max_element(v.begin(), v.end()),
                peak / 1024);
  };
  print("one drawing process", one, one_peak);
  print("one per core", every, every_peak);
  std::printf("every core / one: %.3f (%.3f-%.3f) over %d paired rounds, same bytes\n",
              median(ratios), *std::min_element(ratios.begin(), ratios.end()),
              *std::max_element(ratios.begin(), ratios.end()), rounds);
  return 0;
}
