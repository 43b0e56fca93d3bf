// The four indicators on runs whose distances are known by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "base/errors.h"
#include "indicators/nn3_global.h"
#include "indicators/nn3_local.h"
#include "indicators/vezid.h"
#include "tests/run_fixture.h"
#include "tests/temp_dir.h"

namespace sm {
namespace {

using test::Position;
using test::TempDir;

// Two nodes more than the 14 candidates, so each side leaves out a different pair: from y 35 the
// nodes at -70 and -60 are farthest (105 and 95 away), from y -35 those at 80 and 70.
constexpr std::size_t kBelt = 16;
// ASIS x at each of the five steps. Both sides are lowest at step 2, so against a belt node at x
// 0.5 the minima are 0.5 - 0.5 = 0 and -1 - 0.5 = -1.5.
const std::vector<double> kLeftX = {3, 1, 0.5, 2, 2.5};
const std::vector<double> kRightX = {1, 0, -1, 0.5, 1};

// Belt node j (ID 101 + j) at x 0.1 j, y -70 + 10 j, z j; left ASIS (ID 1) at
// y 35, right ASIS (ID 2) at y -35, both at z 5. The 14 nearest in y are
// j = 2..15 on the left and j = 0..13 on the right. Optionally the whole model
// is turned about z and moved, with reference nodes carrying the original frame.
struct Model {
  bool reference_nodes = true;
  double turn = 0;  // rad about z
  // Takes the step as well, so that a test can let one belt node move; this default ignores it and
  // keeps the belt still.
  std::function<double(std::size_t j, std::size_t s)> belt_x = [](std::size_t j, std::size_t) {
    return 0.1 * double(j);
  };
};

std::vector<std::int64_t> belt_ids(std::size_t n = kBelt) {
  std::vector<std::int64_t> ids;
  for (std::size_t j = 0; j < n; ++j) ids.push_back(101 + static_cast<std::int64_t>(j));
  return ids;
}

void write_model(const std::filesystem::path& folder, const Model& m) {
  test::RunFixture r;
  r.ids = {1, 2};
  for (const auto id : belt_ids()) r.ids.push_back(id);
  if (m.reference_nodes) r.ids.insert(r.ids.end(), {99999900, 99999901, 99999902});
  r.times = {0, 1, 2, 3, 4};
  // k follows the order of r.ids: 0 and 1 are the ASIS nodes, 2 to 17 the belt, 18 to 20 the
  // reference nodes. Reordering the ids means reordering these branches.
  r.at = [m](std::size_t k, std::size_t s) {
    Position p{};
    if (k == 0)
      p = {kLeftX[s], 35, 5};
    else if (k == 1)
      p = {kRightX[s], -35, 5};
    else if (k < 2 + kBelt)
      p = {m.belt_x(k - 2, s), -70 + 10.0 * double(k - 2), double(k - 2)};
    else if (k == 2 + kBelt)
      p = {0, 0, 0};
    else if (k == 3 + kBelt)
      p = {0, 1, 0};
    else
      p = {0, 0, 1};
    // The reference nodes get the same turn and shift as the rest, so local distances stay as they
    // were. The shift cancels in any x difference; a turn does not, because it mixes y into global
    // x.
    const double c = std::cos(m.turn), sn = std::sin(m.turn);
    return Position{c * p[0] - sn * p[1] + 100, sn * p[0] + c * p[1] - 50, p[2] + 7};
  };
  test::write_run(folder, r);
}

// Expects the run in dir/run and writes dir/model.key anew on each call. A test that needs another
// keyword file must write it after this call, or it is overwritten.
AnalysisSettings one_run(const std::filesystem::path& dir, const std::string& left = "",
                         const std::string& right = "") {
  test::write_key(dir / "model.key", 1, 2, belt_ids());
  AnalysisSettings s;
  s.one_sim_run = true;
  s.one_sim_direc = (dir / "run").string();
  s.has_same_keyfile = true;
  s.same_keyfile_path = (dir / "model.key").string();
  s.max_time = 10;
  s.true_data = LabelTable::typed({0}, {{left, right}});
  return s;
}

std::vector<double> minus(const std::vector<double>& x, double v) {
  std::vector<double> out;
  for (const double a : x) out.push_back(a - v);
  return out;
}

// The tolerance absorbs rounding from the shift by 100 and from the turn. A size mismatch leaves
// only this helper; the calling test goes on.
void expect_series(const std::vector<double>& actual, const std::vector<double>& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < actual.size(); ++i) EXPECT_NEAR(actual[i], expected[i], 1e-9) << i;
}

TEST(NN3Global, NearestAndFarthestInZ) {
  TempDir dir;
  write_model(dir.path() / "run", {});
  NN3_Global nearest(one_run(dir.path(), "1", "Yes"));
  const Figure fig = nearest.run_analysis();
  const ResultRow& row = nearest.resframe().at(0);
  // Nearest in z is j = 5 on both sides (x 0.5).
  expect_series(fig.at(0, 0).lines[0].y, minus(kLeftX, 0.5));
  expect_series(fig.at(0, 0).lines[1].y, minus(kRightX, 0.5));
  EXPECT_EQ(std::string(to_text(row.left_prediction)), "no");  // reaches 0, never below
  EXPECT_EQ(std::string(to_text(row.right_prediction)), "yes");
  // Exact comparison works because 100.5 - 100.5 and 99 - 100.5 are free of rounding in binary.
  EXPECT_DOUBLE_EQ(row.left_min, 0);
  EXPECT_DOUBLE_EQ(row.right_min, -1.5);
  EXPECT_EQ(std::string(to_text(row.left_band)), "no");
  // The label "1" counts as a positive, so the prediction "no" makes it a false negative.
  EXPECT_EQ(std::string(to_text(row.left_class)), "FN");
  EXPECT_EQ(std::string(to_text(row.right_class)), "TP");
  EXPECT_EQ(fig.at(0, 0).lines[0].color, Color::named("green"));
  EXPECT_EQ(fig.at(0, 0).lines[1].color, Color::named("red"));
  EXPECT_EQ(fig.at(0, 0).title, "0");
  ASSERT_EQ(fig.at(0, 0).texts.size(), 2u);  // "*" and "o"

  NN3_Global farthest(one_run(dir.path()), true);
  const Figure far = farthest.run_analysis();
  // Farthest in z: j = 15 on the left (x 1.5), j = 13 on the right (x 1.3).
  expect_series(far.at(0, 0).lines[0].y, minus(kLeftX, 1.5));
  expect_series(far.at(0, 0).lines[1].y, minus(kRightX, 1.3));
}

TEST(NN3Global, InclusiveBandFollowsEachSidesMinimum) {
  TempDir dir;
  write_model(dir.path() / "run", {});
  // The minima are 0 on the left and -1.5 on the right. The first band has both exactly on its
  // bounds; a lower bound of -1.49 leaves the right side below the band, "yes"; an upper bound of
  // -0.01 leaves the left side above it, "no".
  const struct {
    double neg, pos;
    const char *left, *right;
  } cases[] = {{-1.5, 0, "critical", "critical"},
               {-1.49, 0, "critical", "yes"},
               {-5, -0.01, "no", "critical"}};
  for (const auto& c : cases) {
    AnalysisSettings s = one_run(dir.path());
    s.has_critical_area = true;
    s.neg_threshold = c.neg;
    s.pos_threshold = c.pos;
    NN3_Global ind(s);
    const Figure fig = ind.run_analysis();
    EXPECT_EQ(std::string(to_text(ind.resframe()[0].left_band)), c.left) << c.neg << " " << c.pos;
    EXPECT_EQ(std::string(to_text(ind.resframe()[0].right_band)), c.right) << c.neg << " " << c.pos;
    EXPECT_EQ(fig.at(0, 0).ref_lines.size(), 3u);  // pos, neg, zero
    EXPECT_EQ(fig.at(0, 0).ref_lines[0].at, c.pos);
  }
}

TEST(NN3Global, LabelsWithoutCompleteRowOrInLowerCase) {
  TempDir dir;
  write_model(dir.path() / "run", {});
  NN3_Global lower(one_run(dir.path(), "yes", "no"));
  const Figure fig = lower.run_analysis();
  EXPECT_EQ(std::string(to_text(lower.resframe()[0].left_class)), "");
  EXPECT_EQ(std::string(to_text(lower.resframe()[0].right_class)), "");
  EXPECT_TRUE(fig.at(0, 0).texts.empty());
  AnalysisSettings s = one_run(dir.path(), "Yes", "No");
  s.true_data->columns.push_back("Note");
  // The empty cell in the added column makes the only row incomplete, which drops the classes
  // although both labels are valid.
  s.true_data->rows[0].emplace_back(std::monostate{});  // no complete row
  NN3_Global incomplete(s);
  const Figure fig2 = incomplete.run_analysis();
  EXPECT_EQ(std::string(to_text(incomplete.resframe()[0].left_class)), "");
  EXPECT_EQ(fig2.at(0, 0).texts.size(), 1u);  // the mark is still drawn
}

TEST(NN3Global, FifteenBeltEntriesAreNeededAndErrorsComeInOrder) {
  TempDir dir;
  write_model(dir.path() / "run", {});
  AnalysisSettings s = one_run(dir.path());
  // Replaces the key that one_run has just written; the settings keep pointing to the same path.
  test::write_key(dir.path() / "model.key", 1, 2, belt_ids(15));
  EXPECT_NO_THROW(NN3_Global(s).run_analysis());
  test::write_key(dir.path() / "model.key", 1, 2, belt_ids(14));
  EXPECT_THROW(NN3_Global(s).run_analysis(), ValueError);
  // Both the left ASIS and the belt are wrong here, so the message shows which check comes first.
  test::write_key(dir.path() / "model.key", 3, 2, {999});  // ASIS before belt
  try {
    NN3_Global(s).run_analysis();
    FAIL();
  } catch (const ValueError& e) {
    EXPECT_STREQ(e.what(), "ASIS node ID 3 not found in node_ids of the binout files.");
  }
  s.true_data.reset();  // one run without any table: no row 0
  // The full key is restored so that the absent table is the only cause left.
  test::write_key(dir.path() / "model.key", 1, 2, belt_ids());
  EXPECT_THROW(NN3_Global(s).run_analysis(), LookupError);
}

TEST(NN3Local, TurnedModelGivesTheSameLocalDistances) {
  TempDir dir;
  Model m;
  m.turn = std::numbers::pi / 6;
  write_model(dir.path() / "run", m);
  AnalysisSettings s = one_run(dir.path());
  s.has_critical_area = true;
  s.neg_threshold = -2;
  s.pos_threshold = 2.8;
  NN3_Local ind(s);
  const Figure fig = ind.run_analysis();
  // Smallest local x among the candidates: j = 2 (0.2) left, j = 0 (0) right.
  expect_series(fig.at(0, 0).lines[0].y, minus(kLeftX, 0.2));
  // The node at x 0 is subtracted, so the right distances are kRightX itself, with a minimum of
  // -1.
  expect_series(fig.at(0, 0).lines[1].y, kRightX);
  EXPECT_EQ(std::string(to_text(ind.resframe()[0].left_band)), "critical");  // 0.3 < 2.8
  EXPECT_EQ(std::string(to_text(ind.resframe()[0].right_band)), "critical");
  // Both sides are critical, yet their colours differ: the colour does not come from the band.
  EXPECT_EQ(fig.at(0, 0).lines[1].color, Color::rgb(1, 0, 0));
  EXPECT_EQ(fig.at(0, 0).lines[0].color, Color::rgb(0, 0.5, 0));
  Model flat;
  flat.reference_nodes = false;
  write_model(dir.path() / "run", flat);
  EXPECT_THROW(NN3_Local(one_run(dir.path())).run_analysis(), ValueError);
}

TEST(Vezid, ReferenceStepChoosesTheTrackedNode) {
  TempDir dir;
  Model m;
  m.turn = 0.3;
  // Belt node j = 2 moves forward: it is the smallest x only at step 0.
  m.belt_x = [](std::size_t j, std::size_t s) {
    // From step 1 on, j = 2 is at x 1.2 or more, and j = 3 at 0.3 becomes the smallest on the
    // left.
    return 0.1 * double(j) + (j == 2 ? double(s) : 0.0);
  };
  write_model(dir.path() / "run", m);
  std::vector<double> moving_left;
  for (std::size_t s = 0; s < kLeftX.size(); ++s)
    moving_left.push_back(kLeftX[s] - 0.2 - double(s));
  // A time before the first state uses step 0 and so tracks j = 2. Time 0.5 must not fall back to
  // step 0: it already gives j = 3, as do the later times and a run entered without a time.
  const struct {
    std::optional<double> time;
    bool tracks_moving;
  } cases[] = {{-1, true}, {0.5, false}, {1.0, false}, {4.0, false}, {std::nullopt, false}};
  for (const auto& c : cases) {
    for (int global = 0; global < 2; ++global) {
      PretensioningMap map{{0, c.time}};
      std::unique_ptr<BaseIndicator> ind;
      if (global) {
        ind = std::make_unique<VezidGlobal>(one_run(dir.path()), map);
      } else {
        ind = std::make_unique<VezidLocal>(one_run(dir.path()), map);
      }
      const Figure fig = ind->run_analysis();
      if (global) {
        // Global axes are turned: the tracked node differs; it evaluates all the same.
        EXPECT_EQ(ind->resframe().size(), 1u);
        continue;
      }
      expect_series(fig.at(0, 0).lines[0].y, c.tracks_moving ? moving_left : minus(kLeftX, 0.3));
    }
  }
  // The single run is looked up under number 0. An entry for run 5 only, or no map as in the next
  // check, is an error, unlike an entry without a time.
  EXPECT_THROW(VezidLocal(one_run(dir.path()), PretensioningMap{{5, 1.0}}).run_analysis(),
               LookupError);
  EXPECT_THROW(VezidLocal(one_run(dir.path())).run_analysis(), LookupError);
}

TEST(Vezid, GlobalNeedsNoReferenceNodes) {
  TempDir dir;
  Model m;
  m.reference_nodes = false;
  write_model(dir.path() / "run", m);
  const PretensioningMap map{{0, 0.5}};
  VezidGlobal global(one_run(dir.path()), map);
  const Figure fig = global.run_analysis();
  expect_series(fig.at(0, 0).lines[0].y, minus(kLeftX, 0.2));
  EXPECT_EQ(std::string(to_text(global.resframe()[0].left_band)), "");  // band off: empty text
  // Strict bounds: a right minimum of exactly -1 at either bound.
  const struct {
    // With a minimum of -1, a lower bound of -1 gives "critical", since -1 is not below it. An
    // upper bound of -1 gives "no", since the minimum must be less than that bound; NN3_Global
    // counts it as critical.
    double neg, pos;
    const char* right;
  } bands[] = {{-1, 0.5, "critical"}, {-2, -1, "no"}, {-0.5, 0.5, "yes"}};
  for (const auto& b : bands) {
    AnalysisSettings s = one_run(dir.path());
    s.has_critical_area = true;
    s.neg_threshold = b.neg;
    s.pos_threshold = b.pos;
    VezidGlobal banded(s, map);
    banded.run_analysis();
    EXPECT_DOUBLE_EQ(banded.resframe()[0].right_min, -1);
    EXPECT_EQ(std::string(to_text(banded.resframe()[0].right_band)), b.right)
        << b.neg << " " << b.pos;
  }
  // The same run fails in the local variant, which needs the reference nodes for its frame.
  EXPECT_THROW(VezidLocal(one_run(dir.path()), map).run_analysis(), ValueError);
}

}  // namespace
}  // namespace sm
