// Reading what the analysis needs from one full-size run through Binout,
// against reading the run's files whole, warm cache, in one process.
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "binout/binout.h"
#include "demo_batch/demo_batch.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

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
  const sm::Binout b(pattern);
  // As a run's data are loaded for the analysis: the states once, and the ids.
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
  const int repeats = argc > 3 ? std::atoi(argv[3]) : 15;
  const fs::path dir =
      fs::temp_directory_path() / ("submarining-bench-" + std::to_string(::getpid()));
  sm::DemoOptions options;
  options.runs = 1;
  options.states = states;
  options.nodes = nodes;
  sm::write_demo_batch(dir.string(), options);
  const fs::path run = dir / "1_run";
  std::vector<std::string> files;
  std::uintmax_t bytes = 0;
  for (const auto& e : fs::directory_iterator(run)) {
    files.push_back(e.path().string());
    bytes += e.file_size();
  }
  std::printf("one run: %d states x %d nodes, %zu files, %.1f MB\n", states, nodes, files.size(),
              static_cast<double>(bytes) / 1e6);

  std::vector<char> buffer;
  std::vector<double> whole, binout;
  std::size_t sink = 0;
  for (int i = 0; i < 2; ++i)
    sink += read_whole(files, buffer) + read_binout((run / "run.binout*").string());
  for (int i = 0; i < repeats; ++i) {
    auto t0 = Clock::now();
    sink += read_whole(files, buffer);
    auto t1 = Clock::now();
    sink += read_binout((run / "run.binout*").string());
    auto t2 = Clock::now();
    whole.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    binout.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
  }
  fs::remove_all(dir);
  const double w = median(whole);
  const double b = median(binout);
  std::printf("whole-file read: median %.2f ms over %d runs\n", w, repeats);
  std::printf("binout read (time, ids, x, y, z): median %.2f ms over %d runs (%zu)\n", b, repeats,
              sink % 10);
  std::printf("binout read / whole-file read: %.3f\n", b / w);
  return 0;
}
