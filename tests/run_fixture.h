// Small run folders written with our own binout writer: nodes placed by a
// function of (node index, step) so that every distance is known by hand.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "binout/lsda.h"

namespace sm::test {

using Position = std::array<double, 3>;

struct RunFixture {
  std::vector<std::int64_t> ids;
  std::vector<double> times;
  // Global position of node k at step s.
  std::function<Position(std::size_t k, std::size_t s)> at;
  std::string file_name = "job.binout0000";
};

inline void write_run(const std::filesystem::path& folder, const RunFixture& run) {
  std::filesystem::create_directories(folder);
  lsda::Lsda out((folder / run.file_name).string(), "w");
  out.cd("/nodout/metadata");
  out.write("ids", lsda::I8, std::span<const std::int64_t>(run.ids));
  std::vector<double> x(run.ids.size()), y(x.size()), z(x.size());
  for (std::size_t s = 0; s < run.times.size(); ++s) {
    for (std::size_t k = 0; k < run.ids.size(); ++k) {
      const Position p = run.at(k, s);
      x[k] = p[0];
      y[k] = p[1];
      z[k] = p[2];
    }
    out.cd("/nodout/d" + std::to_string(1000000 + s).substr(1));
    out.write("time", lsda::R8, std::span<const double>(&run.times[s], 1));
    out.write("x_coordinate", lsda::R8, std::span<const double>(x));
    out.write("y_coordinate", lsda::R8, std::span<const double>(y));
    out.write("z_coordinate", lsda::R8, std::span<const double>(z));
  }
}

// A keyword file with the two ASIS history nodes and a lap-belt set.
inline void write_key(const std::filesystem::path& path, std::int64_t left, std::int64_t right,
                      const std::vector<std::int64_t>& belt) {
  std::ofstream out(path);
  out << "*KEYWORD\n*DATABASE_HISTORY_NODE_ID\n";
  out << "  " << left << "  LEFT-ASIS\n  " << right << "  RIGHT-ASIS\n";
  out << "*SET_NODE_LIST_TITLE\nLapBelt_All_Nodes\n  99999850  0.0\n";
  for (std::size_t i = 0; i < belt.size(); ++i)
    out << "  " << belt[i] << ((i % 8 == 7) ? "\n" : "");
  out << "\n*END\n";
}

}  // namespace sm::test
