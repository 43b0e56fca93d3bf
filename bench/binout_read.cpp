// Reading one full-size run through Binout, against reading the run's files
// whole, warm cache, in one process, in paired rounds (each round reads all
// three, the order alternating): every node's times and coordinates, and
// what the evaluation reads (the nodes it uses, as its load reads them). The
// median ratio to the whole files with the lowest and highest round, and the
// user and system seconds of each.
// Usage: bench_binout_read [STATES [NODES [ROUNDS [demo|solver]]]]
#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench/median.h"
#include "binout/binout.h"
#include "binout/file_pattern.h"
#include "demo_batch/demo_batch.h"
#include "formats/keyword_file.h"
#include "runs/local_frame.h"
#include "runs/simulation_data.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

using sm::bench::median;

// Wall, user and system milliseconds of the process so far.
struct Times {
  double wall, user, sys;
  static Times now() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    const auto ms = [](const timeval& t) {
      return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
    };
    return {std::chrono::duration<double, std::milli>(Clock::now().time_since_epoch()).count(),
            ms(u.ru_utime), ms(u.ru_stime)};
  }
  Times operator-(const Times& o) const { return {wall - o.wall, user - o.user, sys - o.sys}; }
};

// Reads every byte of the files into one reused buffer.
std::size_t read_whole(const std::vector<std::string>& files, std::vector<char>& buffer) {
  std::size_t total = 0;
  for (const std::string& f : files) {
    const int fd = ::open(f.c_str(), O_RDONLY);
    const auto size = static_cast<std::size_t>(fs::file_size(f));
    if (buffer.size() < size) buffer.resize(size);
    std::size_t got = 0;
    while (got < size) {
      const ssize_t n = ::read(fd, buffer.data() + got, size - got);
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    total += got;
  }
  return total;
}

std::size_t read_binout(const std::string& pattern) {
  // As a run's data are loaded for the analysis: of nodout's tree the ids,
  // times and coordinates alone, its states once.
  const sm::Binout b(sm::match_files(pattern), {"nodout"},
                     {"ids", "time", "x_coordinate", "y_coordinate", "z_coordinate"});
  const auto ids = std::get<sm::Array>(b.read({"nodout", "ids"}));
  const auto all =
      b.read_states({"nodout"}, {"time", "x_coordinate", "y_coordinate", "z_coordinate"});
  return ids.size() + all[0].size() + all[1].size() + all[2].size() + all[3].size();
}

}  // namespace

int main(int argc, char** argv) {
  // As the command line does: keep freed run arrays for the next run instead
  // of returning them to the system and faulting them in again.
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  const int states = argc > 1 ? std::atoi(argv[1]) : 1700;
  const int nodes = argc > 2 ? std::atoi(argv[2]) : 760;
  const int rounds = std::max(7, argc > 3 ? std::atoi(argv[3]) : 15);
  const bool solver = argc > 4 && std::string(argv[4]) == "solver";
  const fs::path dir =
      fs::temp_directory_path() / ("submarining-bench-" + std::to_string(::getpid()));
  sm::DemoOptions options;
  options.runs = 1;
  options.states = states;
  options.nodes = nodes;
  options.layout = solver ? sm::DemoLayout::Solver : sm::DemoLayout::Demo;
  sm::write_demo_batch(dir.string(), options);
  const fs::path run = dir / "1_run";
  const std::string pattern = (run / (solver ? "job.binout*" : "run.binout*")).string();
  std::vector<std::string> files;
  std::uintmax_t bytes = 0;
  for (const auto& e : fs::directory_iterator(run)) {
    files.push_back(e.path().string());
    bytes += e.file_size();
  }
  std::printf("one run, %s layout: %d states x %d nodes, %zu files, %.1f MB\n",
              solver ? "solver" : "demo", states, nodes, files.size(),
              static_cast<double>(bytes) / 1e6);

  // The nodes the evaluation reads: the ASIS pair and the lap belt's, as the
  // demo's keyword file names them, and the local frame's three.
  const sm::KeyFileNodes key = sm::extract_nodes_ids_from_key_file((dir / "model.key").string());
  std::vector<std::int64_t> wanted = {key.left_asis, key.right_asis, sm::kOriginId, sm::kYEndId,
                                      sm::kZEndId};
  wanted.insert(wanted.end(), key.belt.begin(), key.belt.end());

  std::vector<char> buffer;
  std::size_t sink = 0;
  using Read = std::function<std::size_t()>;
  const std::vector<std::pair<const char*, Read>> reads = {
      {"whole-file read", [&] { return read_whole(files, buffer); }},
      {"binout, all nodes", [&] { return read_binout(pattern); }},
      {"binout, evaluated",
       [&] { return sm::load_simulation_data(run.string(), 1e9, &wanted).x.size(); }}};
  std::vector<std::vector<Times>> times(reads.size());
  std::vector<std::vector<double>> ratios(reads.size());
  for (int i = 0; i < 2; ++i) {
    for (const auto& r : reads) sink += r.second();
  }
  for (int i = 0; i < rounds; ++i) {
    // Forwards, then backwards: the machine's drift falls on all alike.
    std::vector<Times> round(reads.size());
    for (std::size_t k = 0; k < reads.size(); ++k) {
      const std::size_t j = i % 2 == 0 ? k : reads.size() - 1 - k;
      const Times t0 = Times::now();
      sink += reads[j].second();
      round[j] = Times::now() - t0;
    }
    for (std::size_t j = 0; j < reads.size(); ++j) {
      times[j].push_back(round[j]);
      ratios[j].push_back(round[j].wall / round[0].wall);
    }
  }
  fs::remove_all(dir);
  const auto column = [](const std::vector<Times>& v, double Times::*field) {
    std::vector<double> out;
    for (const Times& t : v) out.push_back(t.*field);
    return out;
  };
  const auto spread = [](const std::vector<double>& v) {
    return std::pair{*std::min_element(v.begin(), v.end()), *std::max_element(v.begin(), v.end())};
  };
  for (std::size_t j = 0; j < reads.size(); ++j) {
    const std::vector<double> wall = column(times[j], &Times::wall);
    const auto [low, high] = spread(wall);
    std::printf("%-18s median %7.2f ms (%.2f-%.2f), user %6.2f ms, sys %6.2f ms\n", reads[j].first,
                median(wall), low, high, median(column(times[j], &Times::user)),
                median(column(times[j], &Times::sys)));
  }
  for (std::size_t j = 1; j < reads.size(); ++j) {
    const auto [low, high] = spread(ratios[j]);
    std::printf("%s / whole-file read: %.3f (%.3f-%.3f) over %d paired rounds\n", reads[j].first,
                median(ratios[j]), low, high, rounds);
  }
  std::printf("(%zu)\n", sink % 10);
  return 0;
}
