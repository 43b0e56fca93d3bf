// The health check of a run: each rule at its limit and just past it, on run
// folders written with our own writer and read as the health command reads
// them; the real solver's glstat against its own ASCII printout; malformed
// glstat records.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "base/errors.h"
#include "binout/lsda.h"
#include "health/check_run.h"
#include "runs/solver_record.h"
#include "tests/temp_dir.h"

namespace sm {
namespace {

namespace fs = std::filesystem;
using V = GlstatVariable;

// Healthy values: kinetic energy taken up as internal energy, total 1000.
std::optional<double> healthy(V v, std::size_t s) {
  // With the default four states p runs 0, 1/3, 2/3, 1, so the energies add up to the total at
  // each state: at state 1 about 666.7 + 300 + 16.7 + 16.7 = 1000. Hourglass stays at 0.05/0.9,
  // about 5.6 % of internal energy. A test that adds states would push p past 1 and kinetic energy
  // below zero.
  const double p = static_cast<double>(s) / 3;
  switch (v) {
    case V::TimeStep:
      return 1.0;
    case V::Kinetic:
      return 1000 * (1 - p);
    case V::Internal:
      return 1000 * p * 0.9 + 0.0;
    case V::Hourglass:
      return 1000 * p * 0.05;
    case V::Sliding:
      return 1000 * p * 0.05;
    case V::ExternalWork:
      return 0.0;
    case V::Total:
      return 1000.0;
    case V::EnergyRatio:
      return 1.0;
    case V::AddedMass:
      return 0.0;
    case V::PercentIncrease:
      return 0.0;
  }
  // A variable without a case above has no value, and the writer below then leaves it out of the
  // binout.
  return std::nullopt;
}

// A run folder: nodout's times, glstat's states (a value per variable and
// state, from `value`), and a messag ending as given ("" for none).
struct GlstatRun {
  // The value function gets the index of a state, not its time, so changing the times alone leaves
  // the energies as they are.
  std::vector<double> times{0, 1, 2, 3};
  std::function<std::optional<double>(V, std::size_t state)> value = healthy;
  std::string messag = "N o r m a l    t e r m i n a t i o n";
  bool nodout = true, glstat = true;
};

// Both branches write their own time for the same state, so a run can have either history without
// the other. The cases on a missing glstat rely on this: the end of the history must then come
// from nodout.
void write_glstat_run(const fs::path& folder, const GlstatRun& r) {
  fs::create_directories(folder);
  {
    // The writer lives only in this block, so it is gone before the function returns and a test
    // opens the binout for reading.
    lsda::Lsda out((folder / "binout0000").string(), "w");
    for (std::size_t s = 0; s < r.times.size(); ++s) {
      // State directories count from 1: index 0 becomes d000001.
      const std::string state = fmt::format("d{:06d}", s + 1);
      if (r.glstat) {
        out.cd("/glstat/" + state);
        out.write("time", lsda::R8, std::span<const double>(&r.times[s], 1));
        for (std::size_t k = 0; k < kGlstatVariables; ++k) {
          const auto v = r.value(static_cast<V>(k), s);
          // No value means no entry at all, which differs from writing 0. A variable missing at
          // only some states would no longer line up with the times, so a case that omits one has
          // to omit it at every state.
          if (!v) continue;
          const double value[] = {*v};
          out.write(glstat_name(static_cast<V>(k)), lsda::R8, std::span<const double>(value));
        }
      }
      if (r.nodout) {
        out.cd("/nodout/" + state);
        out.write("time", lsda::R8, std::span<const double>(&r.times[s], 1));
      }
    }
  }
  // An empty string creates no messag file, rather than an empty one, so the check finds no solver
  // text in the folder.
  if (!r.messag.empty())
    test::write_file((folder / "messag").string(), " ...\n " + r.messag + "\n");
}

// Limits each exactly representable, so that "at the limit" is exact.
HealthLimits exact_limits() {
  // The shares and the ratio are powers of two. With them 1.125 - 1 is exactly 0.125, where a
  // limit such as 0.1 would leave the outcome at the limit to rounding.
  HealthLimits l;
  l.energy_ratio = 0.125;
  l.hourglass_share = 0.25;
  l.sliding_share = 0.125;
  l.added_mass_percent = 4;
  l.time_step_share = 0.125;
  return l;
}

// `healthy` with one variable at one state changed.
std::function<std::optional<double>(V, std::size_t)> with(V changed, std::size_t state,
                                                          std::optional<double> value) {
  // The captures are copies, because the returned function is called long after the arguments here
  // are gone.
  return [=](V v, std::size_t s) { return v == changed && s == state ? value : healthy(v, s); };
}

// A case holds the run to write and what the check must say of it. A reason may contain {}, which
// stands for the run folder, known only once the temporary directory exists. max_time both bounds
// what is judged and demands a history that long: with states up to time 3, a max of 2 hides a bad
// ratio at time 3, and a max of 4 makes the run suspect.
struct RuleCase {
  const char* name;
  GlstatRun run;
  std::optional<double> max_time;
  Verdict verdict;
  std::vector<std::string> reasons;
};

TEST(RunHealth, EachRuleAtItsLimitAndPastIt) {
  // Taken from healthy() so that the hourglass cases follow it if its numbers change. The limit is
  // a quarter of it, 225, and the case past it uses the next double above, the smallest step that
  // must be noticed.
  const auto internal_last = healthy(V::Internal, 3).value();  // 900
  const RuleCase cases[] = {
      {"healthy", {}, 3.0, Verdict::Ok, {}},
      {"energy ratio at the limit",
       {.value = with(V::EnergyRatio, 2, 1.125)},
       3.0,
       Verdict::Ok,
       {}},
      {"energy ratio past it",
       {.value = with(V::EnergyRatio, 2, 0.8749)},
       3.0,
       Verdict::Suspect,
       {"the energy ratio is 0.8749 at time 2: off 1 by more than 0.125"}},
      {"an undefined ratio is not checked",
       {.value = [](V v, std::size_t s) -> std::optional<double> {
         // A run that starts with no energy has no meaningful ratio. The 0 written here is off 1
         // by a whole 1, far more than 0.125, yet the verdict has to stay Ok.
         if (s == 0 && (v == V::Total || v == V::ExternalWork || v == V::EnergyRatio)) return 0.0;
         return healthy(v, s);
       }},
       3.0,
       Verdict::Ok,
       {}},
      {"hourglass at the limit",
       {.value = with(V::Hourglass, 3, 0.25 * internal_last)},
       3.0,
       Verdict::Ok,
       {}},
      {"hourglass past it",
       {.value = with(V::Hourglass, 3, std::nextafter(0.25 * internal_last, 1e9))},
       3.0,
       Verdict::Suspect,
       {"the hourglass energy is 25 % of the internal energy at time 3: more than 25 %"}},
      {"hourglass of nearly no internal energy is not checked",
       {.value = [](V v, std::size_t s) -> std::optional<double> {
         // Hourglass energy is twice the internal energy here, 200 % against a limit of 25 %, so
         // the case passes only if the tiny internal energy rules the comparison out.
         if (s == 3 && v == V::Internal) return 0.5;  // 0.05 % of the total energy
         if (s == 3 && v == V::Hourglass) return 1.0;
         return healthy(v, s);
       }},
       3.0,
       Verdict::Ok,
       {}},
      {"sliding at the limit", {.value = with(V::Sliding, 1, -125.0)}, 3.0, Verdict::Ok, {}},
      {"sliding past it",
       {.value = with(V::Sliding, 1, -125.5)},
       3.0,
       Verdict::Suspect,
       {"the sliding interface energy falls to -12.6 % of the largest total energy at time 1: "
        "below -12.5 %"}},
      {"added mass at the limit",
       {.value = with(V::PercentIncrease, 3, 4.0)},
       3.0,
       Verdict::Ok,
       {}},
      {"added mass past it",
       {.value = with(V::PercentIncrease, 3, 4.5)},
       3.0,
       Verdict::Suspect,
       {"mass scaling adds 4.5 % of the mass at time 3: more than 4 %"}},
      {"time step at the limit", {.value = with(V::TimeStep, 2, 0.125)}, 3.0, Verdict::Ok, {}},
      {"time step past it",
       {.value = with(V::TimeStep, 2, 0.1)},
       3.0,
       Verdict::Suspect,
       {"the time step falls to 10 % of the first state's at time 2: below 12.5 %"}},
      {"a short history",
       {},
       4.0,
       Verdict::Suspect,
       {"the history ends at time 3, before the max time 4"}},
      {"after the max time nothing counts",
       {.value = with(V::EnergyRatio, 3, 2.0)},
       2.0,
       Verdict::Ok,
       {}},
      {"error termination",
       {.messag = "E r r o r   t e r m i n a t i o n          05/15/26 13:26:17"},
       3.0,
       Verdict::Failed,
       {"the solver says error termination ({}/messag)"}},
      {"a value that is no number",
       {.value = with(V::Internal, 1, NAN)},
       3.0,
       Verdict::Failed,
       {"the solver wrote a value that is no number: internal_energy at time 1"}},
      {"hourglass energy not written",
       {.value = [](V v, std::size_t s) -> std::optional<double> {
         // Left out at all states, so the variable is absent as a whole and its rule has nothing
         // to judge.
         return v == V::Hourglass ? std::nullopt : healthy(v, s);
       }},
       3.0,
       Verdict::Ok,
       {}},
      {"no glstat but a normal termination", {.glstat = false}, 3.0, Verdict::Ok, {}},
      {"nothing to tell",
       {.messag = "", .glstat = false},
       3.0,
       Verdict::Unknown,
       {"the binout holds no glstat and the run folder no solver text file"}},
      {"no glstat, no text, a short history",
       {.messag = "", .glstat = false},
       5.0,
       Verdict::Suspect,
       {"the history ends at time 3, before the max time 5"}},
  };
  for (const RuleCase& c : cases) {
    test::TempDir dir;
    write_glstat_run(dir.path() / "run", c.run);
    const RunHealth h = check_run_health(dir.file("run"), c.max_time, exact_limits());
    EXPECT_EQ(to_text(h.verdict), std::string(to_text(c.verdict))) << c.name;
    std::vector<std::string> expected;
    // The patterns come from the table at run time, so fmt cannot check them while compiling and
    // needs fmt::runtime. Reasons without {} come through unchanged.
    for (const std::string& r : c.reasons)
      expected.push_back(fmt::format(fmt::runtime(r), dir.file("run")));
    // Comparing the whole list also catches an extra reason, or the right ones in another order.
    EXPECT_EQ(h.reasons, expected) << c.name;
  }
}

// The figures behind a verdict, and a run folder without a readable binout.
TEST(RunHealth, FiguresAndABinoutThatCannotBeRead) {
  test::TempDir dir;
  write_glstat_run(dir.path() / "run", {.value = with(V::EnergyRatio, 2, 0.9)});
  const RunHealth h = check_run_health(dir.file("run"), 3.0, exact_limits());
  ASSERT_TRUE(h.figures.energy_ratio_deviation);
  // 1 - 0.9 is not exactly 0.1 in doubles, hence the comparison within a few units in the last
  // place. The run stays below the limit of 0.125, so the figure is reported without a reason.
  EXPECT_DOUBLE_EQ(h.figures.energy_ratio_deviation->value, 0.1);
  EXPECT_EQ(h.figures.energy_ratio_deviation->time, 2);
  // The last state of healthy(): hourglass 50 over internal 900.
  EXPECT_DOUBLE_EQ(h.figures.hourglass_share->value, 50.0 / 900.0);
  // Healthy sliding energy starts at 0 and only rises, so its lowest share is 0.
  EXPECT_EQ(h.figures.sliding_share->value, 0.0);
  EXPECT_EQ(h.figures.time_step_share->value, 1.0);
  EXPECT_EQ(h.figures.glstat_states, 4u);
  EXPECT_EQ(h.figures.termination, Termination::Normal);

  // A folder with a messag but no binout: the solver's own verdict must survive the failed read,
  // and come first.
  fs::create_directories(dir.path() / "empty");
  test::write_file(dir.file("empty/messag"), " E r r o r   t e r m i n a t i o n\n");
  const RunHealth none = check_run_health(dir.file("empty"), 3.0, exact_limits());
  EXPECT_EQ(none.verdict, Verdict::Failed);
  ASSERT_EQ(none.reasons.size(), 2u);
  EXPECT_EQ(none.reasons[0],
            "the solver says error termination (" + dir.file("empty/messag") + ")");
  // rfind from position 0 can match only at the start, so this tests the prefix and leaves the
  // rest of the message open.
  EXPECT_EQ(none.reasons[1].rfind("its binout cannot be read: ", 0), 0u) << none.reasons[1];
}

// Malformed glstat records: a format error naming the files, as nodout's are.
TEST(RunHealth, MalformedGlstatIsAFormatError) {
  const struct {
    const char* name;
    std::function<void(lsda::Lsda&)> write;
    std::string message;
  } cases[] = {
      {"two values per state",
       [](lsda::Lsda& out) {
         for (int s = 1; s <= 2; ++s) {
           out.cd(fmt::format("/glstat/d{:06d}", s));
           const double t[] = {static_cast<double>(s)}, two[] = {1, 1};
           out.write("time", lsda::R8, std::span<const double>(t));
           out.write("energy_ratio", lsda::R8, std::span<const double>(two));
         }
       },
       "glstat energy_ratio holds 2 values per state; one is expected"},
      {"a state without the variable",
       [](lsda::Lsda& out) {
         for (int s = 1; s <= 3; ++s) {
           out.cd(fmt::format("/glstat/d{:06d}", s));
           const double t[] = {static_cast<double>(s)}, e[] = {1};
           out.write("time", lsda::R8, std::span<const double>(t));
           // Skipping state 2 leaves two energies for three times. Paired by position, the energy
           // of state 3 would land on time 2.
           if (s != 2) out.write("total_energy", lsda::R8, std::span<const double>(e));
         }
       },
       "glstat total_energy holds 2 states, but glstat has 3 times; a state without time or "
       "total_energy would misalign them"},
      {"no times",
       [](lsda::Lsda& out) {
         out.cd("/glstat/d000001");
         const double e[] = {1};
         out.write("total_energy", lsda::R8, std::span<const double>(e));
       },
       "glstat holds no times"},
  };
  for (const auto& c : cases) {
    test::TempDir dir;
    {
      // The inner block ends the writer before the folder is loaded.
      lsda::Lsda out(dir.file("binout0000"), "w");
      c.write(out);
    }
    try {
      load_solver_record(dir.path().string(), std::nullopt);
      ADD_FAILURE() << c.name;
    } catch (const FormatError& e) {
      EXPECT_EQ(std::string(e.what()), dir.file("binout0000") + ": " + c.message) << c.name;
    }
  }
}

// The solver's own printout of a value (about 5 significant digits), by its
// label, from the ASCII glstat.
std::map<std::string, double> ascii_glstat(const std::string& path) {
  // Reads lines such as " kinetic energy....   1.00000E-01": the first column is dropped, the
  // label runs up to the first two dots, and its trailing blanks are trimmed. Lines without dots
  // or without a number at the end are skipped. A label seen again overwrites the earlier value,
  // so the map fits a printout of a single state.
  std::map<std::string, double> out;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    const std::size_t dots = line.find("..");
    if (dots == std::string::npos) continue;
    const std::string label = line.substr(1, dots - 1);
    // The value is the line's last word: "   1.00000E-01".
    std::istringstream value(line.substr(line.find_last_of(' ') + 1));
    double v = 0;
    if (value >> v) out[label.substr(0, label.find_last_not_of(' ') + 1)] = v;
  }
  return out;
}

// The real solver's binout against its own ASCII glstat of the same run,
// state by state, and what the check says of the run (its messag ends in
// error termination).
TEST(RunHealth, TheRealGlstatReadsAsTheSolverPrintsIt) {
  const std::string folder = std::string(SUBMARINING_TEST_DATA) + "/real-binout/plate-r14";
  const SolverRecord r = load_solver_record(folder, std::nullopt, GlstatUse::Plot);
  ASSERT_TRUE(r.glstat);
  const GlstatRecord& g = *r.glstat;
  const std::map<std::string, double> printed = ascii_glstat(folder + "/glstat");
  ASSERT_EQ(g.time.size(), 1u);  // the run stopped after its first output state
  const std::pair<V, const char*> pairs[] = {
      {V::TimeStep, "time step"},
      {V::Kinetic, "kinetic energy"},
      {V::Internal, "internal energy"},
      {V::Hourglass, "hourglass energy"},
      {V::Sliding, "sliding interface energy"},
      {V::ExternalWork, "external work"},
      {V::Total, "total energy"},
      {V::EnergyRatio, "total energy / initial energy"},
      {V::AddedMass, "added mass"},
      {V::PercentIncrease, "percentage increase"},
  };
  EXPECT_EQ(g.time[0], printed.at("time"));
  for (const auto& [variable, label] : pairs) {
    ASSERT_TRUE(g.has(variable)) << label;
    const double expected = printed.at(label);
    // The printout has five decimals after the leading digit, so rounding moves a value by at most
    // 5e-6 of itself. For a printed 0 the tolerance is 0 too, and the binout must hold exactly 0.
    EXPECT_NEAR(g[variable][0], expected, 5e-6 * std::abs(expected)) << label;
  }
  // Without a max time the single state is not reported as a short history, which leaves the error
  // termination as the only reason.
  const RunHealth h = check_run_health(folder, std::nullopt, HealthLimits{});
  EXPECT_EQ(h.verdict, Verdict::Failed);
  EXPECT_EQ(h.reasons,
            std::vector<std::string>{"the solver says error termination (" + folder + "/messag)"});
  EXPECT_EQ(h.figures.energy_ratio_deviation->value, 0.0);
}

}  // namespace
}  // namespace sm
