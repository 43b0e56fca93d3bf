// A binout written by the solver itself, checked against its own ASCII printout.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <variant>

#include "binout/binout.h"

namespace sm {
namespace {

// Reads a binout and the text files glstat and spcforc from one folder of test data and compares
// them number by number. Each test parses its text file line by line into containers first, then
// reads the same quantities through Binout and hands the pairs to expect_close. The text is the
// reference, so the tolerance comes from its precision.
const std::string kDir = std::string(SUBMARINING_TEST_DATA) + "/real-binout/plate-r14/";

// Rounding to five digits is off by at most half a unit in the last one: 1.0000 may stand for
// 1.00005, a relative error of 5e-5. The factor 6e-5 leaves a little room above that, and 1e-30
// keeps the bound above zero when the printed value is 0.
void expect_close(double actual, double printed, const std::string& what) {
  // The printout has five significant digits.
  EXPECT_NEAR(actual, printed, 6e-5 * std::fabs(printed) + 1e-30) << what;
}

TEST(RealBinout, GlstatMatchesThePrintout) {
  const Binout b(kDir + "binout");
  EXPECT_EQ(std::get<lsda::Names>(b.read()),
            (lsda::Names{"glstat", "matsum", "rcforc", "spcforc", "tprint"}));
  std::ifstream in(kDir + "glstat");
  std::map<std::string, double> printed;
  for (std::string line; std::getline(in, line);) {
    // Two dots in a row mark the filler between label and value; a single dot does not end a
    // label.
    const auto dots = line.find("..");
    if (dots == std::string::npos) continue;
    std::string key = line.substr(0, dots);
    key = key.substr(key.find_first_not_of(' '));
    std::istringstream value(line.substr(line.find_first_not_of('.', dots)));
    double v = 0;
    if (value >> v) printed[key] = v;
  }
  const std::map<std::string, std::string> fields = {
      {"time", "time"},
      {"time step", "time_step"},
      {"internal energy", "internal_energy"},
      {"spring and damper energy", "spring_and_damper_energy"},
      {"total energy", "total_energy"},
      {"total energy / initial energy", "energy_ratio"},
  };
  for (const auto& [label, variable] : fields) {
    // Checked first because printed[label] would insert a zero for a label that was not found.
    ASSERT_TRUE(printed.count(label)) << label;
    const Array array = std::get<Array>(b.read({"glstat", variable}));
    const auto& values = std::get<lsda::Reals>(array.data);
    ASSERT_EQ(values.size(), 1u) << variable;
    expect_close(values[0], printed[label], variable);
  }
  EXPECT_EQ(std::get<std::string>(b.read({"glstat", "title"})).substr(0, 20),
            "LS-DYNA SIMULERING A");
}

TEST(RealBinout, SpcforcForcesMatchThePrintout) {
  const Binout b(kDir + "binout");
  // The printout: blocks "output at time = t" with one line per constrained node.
  std::ifstream in(kDir + "spcforc");
  std::vector<double> times;
  std::vector<std::vector<double>> x, z;
  for (std::string line; std::getline(in, line);) {
    if (line.find("output at time") != std::string::npos) {
      times.push_back(std::stod(line.substr(line.find('=') + 1)));
      x.emplace_back();
      z.emplace_back();
    } else if (line.find("local x,y,z forces") != std::string::npos) {
      std::istringstream fields(line.substr(line.find("forces =") + 8));
      double fx = 0, fy = 0, fz = 0;
      // All three components are read to get to the third; the second is not compared.
      fields >> fx >> fy >> fz;
      x.back().push_back(fx);
      z.back().push_back(fz);
    }
  }
  ASSERT_GE(times.size(), 2u);
  const Array bx = std::get<Array>(b.read({"spcforc", "x_force"}));
  const Array bz = std::get<Array>(b.read({"spcforc", "z_force"}));
  const Array time = std::get<Array>(b.read({"spcforc", "time"}));
  const auto& bt = std::get<lsda::Reals>(time.data);
  ASSERT_EQ(bt.size(), times.size());
  ASSERT_EQ(bx.rows(), times.size());
  // Index 1 exists because at least two times were asserted above.
  ASSERT_EQ(bx.columns(), x[1].size());
  const auto& xv = std::get<lsda::Reals>(bx.data);
  const auto& zv = std::get<lsda::Reals>(bz.data);
  for (std::size_t s = 0; s < times.size(); ++s) {
    expect_close(bt[s], times[s], "time");
    for (std::size_t n = 0; n < x[s].size(); ++n) {
      // The data is one flat array, state after state: with 3 columns, node 2 of state 1 is at 1 *
      // 3 + 2 = 5.
      expect_close(xv[s * bx.columns() + n], x[s][n], "x_force");
      expect_close(zv[s * bz.columns() + n], z[s][n], "z_force");
    }
  }
}

}  // namespace
}  // namespace sm
