// Finding a run's binout, the time cut, node lookups and the local frame.
#include "runs/simulation_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "base/errors.h"
#include "runs/local_frame.h"
#include "runs/node_lookup.h"
#include "runs/run_files.h"
#include "runs/run_folders.h"
#include "tests/run_fixture.h"
#include "tests/temp_dir.h"

namespace sm {
namespace {

using test::TempDir;

TEST(StepCount, MaximalTimeCuts) {
  // The cut is inclusive: 2.0 keeps the times 0, 0.5, 1.0, 1.5 and 2.0, so 5 steps. A cut past the
  // last time keeps all 7, and one between two times drops the later one, so 0.2 keeps only the
  // state at 0.
  const std::vector<double> t = {0, 0.5, 1.0, 1.5, 2.0, 2.5, 3.0};
  EXPECT_EQ(step_count(t, 2.0), 5u);
  EXPECT_EQ(step_count(t, 99), 7u);
  EXPECT_EQ(step_count(t, 0.2), 1u);
  EXPECT_EQ(step_count(t, 0), 1u);
  // A cut before the first state is an error, not a count of zero. The next two cases fail for the
  // times themselves, whatever the cut: a single state, or two states at the same time.
  EXPECT_THROW(step_count(t, -1), ValueError);
  EXPECT_THROW(step_count({0.0}, 1), ValueError);
  EXPECT_THROW(step_count({1.0, 1.0}, 1), ValueError);
}

TEST(BinoutPattern, NamingRule) {
  const struct {
    std::vector<std::string> files;
    std::string pattern_tail;
  } cases[] = {
      {{"job.binout0000", "job.binout0001", "a.txt"}, "job.binout*"},
      {{"a.b.binout0000"}, "a.b.binout*"},
      {{"binout0000", "binout0001"}, "binout*"},  // no job name: every binout file
      {{"binout"}, "binout*"},
      {{"zz.binout", "job.binout"}, "job.binout*"},  // name order decides
  };
  for (const auto& c : cases) {
    // Each case gets a folder of its own, since files left by an earlier case would match too.
    TempDir dir;
    for (const auto& f : c.files) test::write_file(dir.file(f), "");
    EXPECT_EQ(binout_pattern(dir.path().string()), dir.file(c.pattern_tail));
  }
  TempDir none;
  try {
    binout_pattern(none.path().string());
    FAIL();
  } catch (const FileNotFoundError& e) {
    EXPECT_EQ(std::string(e.what()), "No binout file found in " + none.path().string() + ".");
  }
  TempDir odd;
  std::filesystem::create_directories(odd.path() / "run[1]");
  test::write_file(odd.file("run[1]/job.binout"), "");
  // The folder's own name goes into a glob pattern, so its "[" is wrapped as "[[]" to be matched
  // literally. Unescaped, "run[1]" would mean a folder named run1. A "]" without an opening
  // bracket is already literal.
  EXPECT_EQ(binout_pattern(odd.file("run[1]")), odd.path().string() + "/run[[]1]/job.binout*");
}

// Node 5 stands in columns 0 and 2, for the tests of duplicate IDs. The x value is the column and
// the y value the step, so a value read from the wrong place shows. Six states run from 0 to 2.5,
// of which a cut at 1.0 keeps three.
test::RunFixture small_run(std::size_t states) {
  test::RunFixture r;
  r.ids = {5, 6, 5, 7};
  for (std::size_t s = 0; s < states; ++s) r.times.push_back(0.5 * static_cast<double>(s));
  r.at = [](std::size_t k, std::size_t s) { return test::Position{double(k), double(s), 0.0}; };
  return r;
}

TEST(LoadSimulationData, WantedNodesReadOnlyTheirColumns) {
  TempDir dir;
  test::RunFixture r = small_run(6);
  // Here x holds column and step together: column 3 at step 2 gives 32.
  r.at = [](std::size_t k, std::size_t s) {
    return test::Position{double(10 * k + s), double(-s), double(k)};
  };
  test::write_run(dir.path(), r);
  const RunData all = load_simulation_data(dir.path().string(), 1.0);
  // 5 twice (its first column counts), 9 missing: left to the lookups.
  const std::vector<std::int64_t> wanted = {7, 5, 9, 5};
  const RunData some = load_simulation_data(dir.path().string(), 1.0, &wanted);
  // The IDs stay complete although only some columns are read, so a column number found in them
  // means the same in both runs.
  EXPECT_EQ(some.ids, all.ids);
  EXPECT_EQ(some.times, all.times);
  // Of the four wanted IDs, 7 gives column 3, both 5s give column 0 and 9 gives none: two columns,
  // and with three steps six values per coordinate instead of twelve.
  EXPECT_EQ(some.columns_read, 2u);
  EXPECT_EQ(some.x.size(), 3u * 2u);
  for (std::size_t step = 0; step < 3; ++step) {
    // These are column numbers of the whole file; at() has to find them in the smaller arrays.
    for (const std::size_t column : {0u, 3u}) {
      EXPECT_EQ(some.at(some.x, step, column), all.at(all.x, step, column));
      EXPECT_EQ(some.at(some.y, step, column), all.at(all.y, step, column));
      EXPECT_EQ(some.at(some.z, step, column), all.at(all.z, step, column));
    }
  }
  EXPECT_THROW((void)some.at(some.x, 0, 1), LookupError);  // column of 6, not read
  EXPECT_THROW((void)some.at(some.x, 0, 2), LookupError);  // the second 5
}

TEST(LoadSimulationData, CutsAndLooksUp) {
  TempDir dir;
  test::write_run(dir.path(), small_run(6));
  const RunData run = load_simulation_data(dir.path().string(), 1.0);
  EXPECT_EQ(run.steps, 3u);
  EXPECT_EQ(run.times, (std::vector<double>{0, 0.5, 1.0}));
  // The step comes before the column: y is 2 at step 2, while swapped arguments would give 1.
  EXPECT_EQ(run.at(run.y, 2, 1), 2.0);
  EXPECT_EQ(column_of(run.ids, 5), 0u);  // first occurrence
  // The result follows the order of the request and keeps its repeats; sorting or merging them
  // would fail here.
  EXPECT_EQ(get_belt_node_indices(run.ids, {7, 5, 7}), (std::vector<std::size_t>{3, 0, 3}));
  try {
    // Node 5 exists, so the message must name the other one, 8.
    get_ASIS_indices(run.ids, 5, 8);
    FAIL();
  } catch (const ValueError& e) {
    EXPECT_STREQ(e.what(), "ASIS node ID 8 not found in node_ids of the binout files.");
  }
  try {
    // Both 9 and 10 are missing; the message names the first in the order asked.
    get_belt_node_indices(run.ids, {5, 9, 10});
    FAIL();
  } catch (const ValueError& e) {
    EXPECT_STREQ(e.what(), "Belt node ID 9 not found in node_ids.");
  }
  try {
    get_local_CoSy({kOriginId, kZEndId});
    FAIL();
  } catch (const ValueError& e) {
    EXPECT_STREQ(e.what(), "Y end node ID 99999901 not found in node_ids of the binout files.");
  }
}

TEST(LoadSimulationData, MisalignedStatesAndBadValuesAreValueErrors) {
  TempDir dir;
  {
    // The writer lives only in this block, so it is gone before the load opens the file.
    lsda::Lsda out(dir.file("job.binout"), "w");
    out.cd("/nodout/metadata");
    const std::int64_t ids[] = {1, 2};
    out.write("ids", lsda::I4, std::span<const std::int64_t>(ids));
    const double xy[] = {0, 1};
    for (int s = 0; s < 3; ++s) {
      out.cd("/nodout/d00000" + std::to_string(s + 1));
      const double t[] = {0.1 * s};
      // Leaves two times against three states of coordinates, which can no longer be paired by
      // position.
      if (s != 1)
        out.write("time", lsda::R8, std::span<const double>(t));  // one state without time
      for (const char* v : {"x_coordinate", "y_coordinate", "z_coordinate"})
        out.write(v, lsda::R8, std::span<const double>(xy));
    }
  }
  EXPECT_THROW(load_simulation_data(dir.path().string(), 1), ValueError);
  TempDir nan_dir;
  test::RunFixture r = small_run(3);
  // The bad value is in one coordinate of one node at time 0.5, inside the cut at 1, so it belongs
  // to the data the load keeps.
  r.at = [](std::size_t k, std::size_t s) {
    return test::Position{k == 1 && s == 1 ? NAN : 0.0, 0, 0};
  };
  test::write_run(nan_dir.path(), r);
  EXPECT_THROW(load_simulation_data(nan_dir.path().string(), 1), ValueError);
}

// A run with the three reference nodes: y along global y, z at `angle` from
// y in the global y-z plane, and one more node at `point`.
RunData frame_run(double angle, test::Position point) {
  // Filled by hand, without a binout. With a single step, the position in x, y and z is the column
  // itself.
  RunData run;
  run.steps = 1;
  run.nodes = 4;
  run.times = {0};
  // Must keep the order in which the positions are pushed below: the extra node is column 3.
  run.ids = {kOriginId, kYEndId, kZEndId, 42};
  // Away from zero, so that a frame that forgets to subtract the origin fails.
  const test::Position o = {1, 2, 3};
  const test::Position ye = {1, 2 + 2, 3};  // y along +y, length 2
  const test::Position ze = {1, 2 + 3 * std::cos(angle),
                             3 + 3 * std::sin(angle)};  // z at angle from y, length 3
  for (const auto& p : {o, ye, ze, point}) {
    run.x.push_back(p[0]);
    run.y.push_back(p[1]);
    run.z.push_back(p[2]);
  }
  return run;
}

TEST(LocalFrame, PerpendicularAxesGiveDistances) {
  // The point less the origin is (4-1, 7-2, 3-3) = (3, 5, 0), the last expected row. The axis ends
  // keep their lengths 2 and 3 as coordinates, so the axes must be scaled to unit length.
  const RunData run = frame_run(std::numbers::pi / 2, {4, 7, 3});
  const auto frame = get_local_CoSy(run.ids);
  const LocalPoints p = global_to_local(run, frame, {0, 1, 2, 3});
  const double expected[4][3] = {
      {0, 0, 0}, {0, 2, 0}, {0, 0, 3}, {3, 5, 0}};  // x = y cross z = global x
  for (std::size_t k = 0; k < 4; ++k) {
    EXPECT_NEAR(p.x[k], expected[k][0], 1e-12) << k;
    EXPECT_NEAR(p.y[k], expected[k][1], 1e-12) << k;
    EXPECT_NEAR(p.z[k], expected[k][2], 1e-12) << k;
  }
}

TEST(LocalFrame, ObliqueAxesDivideBySine) {
  const double d = 2.5;  // distance from the y-z plane (global x)
  // The offset from the origin is (-2.5, 0, 0). The unit y and z axes are 60 degrees apart, so
  // their cross product has length sin 60 = 0.866, and the coordinate along it is 2.5 / 0.866 =
  // 2.887 in size. The sign is left open here.
  const RunData run = frame_run(std::numbers::pi / 3, {1 - d, 2, 3});
  const LocalPoints p = global_to_local(run, get_local_CoSy(run.ids), {3});
  EXPECT_NEAR(std::fabs(p.x[0]), d / std::sin(std::numbers::pi / 3), 1e-12);
  EXPECT_NEAR(p.y[0], 0, 1e-12);
  EXPECT_NEAR(p.z[0], 0, 1e-12);
}

TEST(LocalFrame, ZeroLengthAxisIsAValueError) {
  RunData run = frame_run(std::numbers::pi / 2, {0, 0, 0});
  // Puts the z end onto the origin, which leaves the z axis without a direction. get_local_CoSy
  // sees only the IDs, so it is global_to_local that has to notice.
  run.x[2] = run.x[0];
  run.y[2] = run.y[0];
  run.z[2] = run.z[0];
  EXPECT_THROW(global_to_local(run, get_local_CoSy(run.ids), {3}), ValueError);
}

TEST(RunFolders, LeadingNumbers) {
  const struct {
    std::vector<std::string> dirs;
    std::int64_t run;
    std::string expected;  // "" for no match
  } cases[] = {
      {{"70_b", "7_a"}, 7, "7_a"},
      {{"1_a", "6_a", "8_a", "70_b"}, 7, ""},  // never another run's data under 7
      {{"07_a"}, 7, ""},
      {{"7"}, 7, "7"},
      {{"7a", "7_z"}, 7, "7_z"},
      {{"3_old", "3"}, 3, "3"},
      {{"x5", "5run", "12"}, 5, "5run"},
      {{"9223372036854775807_max"}, 9223372036854775807, "9223372036854775807_max"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    for (const auto& d : c.dirs) std::filesystem::create_directories(dir.path() / d);
    // A plain file whose name would fit the run, such as 7_results. In the cases without a match
    // it must not be taken instead of throwing.
    test::write_file(dir.file(std::to_string(c.run) + "_results"), "a file is never a run folder");
    const RunFolders folders(dir.path().string());
    if (c.expected.empty()) {
      EXPECT_THROW(folders.find(c.run), FileNotFoundError);
    } else {
      // Where several folders fit, one is fixed: "3" before "3_old", "7_z" before "7a". The number
      // must lead the name, so "x5" is passed over for "5run", and the largest 64-bit number must
      // still be read without overflow.
      EXPECT_EQ(folders.find(c.run), dir.file(c.expected));
    }
  }
}

// With the solver's unprefixed names a sub-folder named like a binout file is
// no binout file.
TEST(BinoutFiles, SubFoldersAreNotOpened) {
  TempDir dir;
  test::RunFixture run = small_run(4);
  // Without a job name the pattern is "binout*", which the folder binout_old matches as well.
  run.file_name = "binout0000";
  test::write_run(dir.path(), run);
  std::filesystem::create_directories(dir.path() / "binout_old");
  EXPECT_EQ(binout_files(dir.path().string()), std::vector<std::string>{dir.file("binout0000")});
  EXPECT_EQ(load_simulation_data(dir.path().string(), 99).steps, 4u);

  TempDir only_folder;
  // Now the only match is a folder, so the load must fail with its own message and not try to open
  // it.
  std::filesystem::create_directories(only_folder.path() / "binout_old");
  try {
    load_simulation_data(only_folder.path().string(), 1);
    FAIL();
  } catch (const IOError& e) {
    EXPECT_STREQ(e.what(), "No file was found.");
  }
}

}  // namespace
}  // namespace sm
