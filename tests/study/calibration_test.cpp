// The calibration of an evaluation: which runs count on which side, the
// pooled side, the notes where the figures cannot be had, and the JSON.
#include "study/calibration.h"

#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "study/calibration_figure.h"
#include "study/calibration_json.h"

namespace sm {
namespace {

ResultRow row(std::int64_t run, Cell left, Cell right, double left_min, double right_min) {
  ResultRow r;
  r.run = run;
  r.left_observed = std::move(left);
  r.right_observed = std::move(right);
  r.left_min = left_min;
  r.right_min = right_min;
  r.left_prediction = left_min < 0 ? Prediction::Yes : Prediction::No;
  r.right_prediction = right_min < 0 ? Prediction::Yes : Prediction::No;
  return r;
}

Evaluation evaluation(std::vector<ResultRow> rows) {
  Evaluation e;
  e.request.kind = IndicatorKind::NNLocal;
  e.indicator_name = "Nearest Node Local";
  e.rows = std::move(rows);
  return e;
}

double pairs_auc(const std::vector<std::pair<double, bool>>& obs) {
  double good = 0, all = 0;
  for (const auto& [p, py] : obs)
    for (const auto& [n, ny] : obs)
      if (py && !ny) {
        good += p < n ? 1 : p == n ? 0.5 : 0;
        all += 1;
      }
  return good / all;
}

TEST(Calibration, SidesCountOnlyYesAndNoAndPoolBothSides) {
  const Evaluation e = evaluation({
      row(1, std::string("Yes"), std::string("Yes"), -4, -6),
      row(2, std::string("Yes"), std::string("No"), -1, 3),
      row(3, std::string("No"), std::string("No"), 2, 5),
      row(4, std::string("No"), std::string("yes"), -0.5, -2),  // "yes" is no label
      row(5, Cell{}, std::string("No"), 7, 1),
      row(6, 1.0, std::string("Yes"), -9, -1),  // a number is no label either
      row(7, std::string("No"), Cell{}, 3, 0),
  });
  const IndicatorCalibration c = calibrate(e);
  EXPECT_EQ(c.left.runs, 5);
  EXPECT_EQ(c.left.positives, 2);
  EXPECT_EQ(c.right.runs, 5);
  EXPECT_EQ(c.right.positives, 2);
  EXPECT_EQ(c.both.runs, 10);
  EXPECT_EQ(c.both.positives, 4);
  const std::vector<std::pair<double, bool>> left = {
      {-4, true}, {-1, true}, {2, false}, {-0.5, false}, {3, false}};
  EXPECT_DOUBLE_EQ(c.left.auc, pairs_auc(left));
  std::vector<std::pair<double, bool>> both = left;
  for (const auto& o : std::vector<std::pair<double, bool>>{
           {-6, true}, {3, false}, {5, false}, {1, false}, {-1, true}})
    both.push_back(o);
  EXPECT_DOUBLE_EQ(c.both.auc, pairs_auc(both));
  // The indicator's own rule (a negative distance) on the left: 2 of 2 yes
  // found, 2 of 3 no kept.
  EXPECT_DOUBLE_EQ(c.left.rule.sensitivity, 1.0);
  EXPECT_DOUBLE_EQ(c.left.rule.specificity, 2.0 / 3.0);
  ASSERT_TRUE(c.left.risk);
  ASSERT_TRUE(c.left.d50);
  EXPECT_FALSE(c.left.note);
}

TEST(Calibration, NotesWhereTheFiguresCannotBeHad) {
  // One class missing on the right, a single run of each kind on the left,
  // and one run in all.
  const Evaluation e = evaluation({row(1, std::string("Yes"), std::string("No"), -4, 6),
                                   row(2, std::string("No"), std::string("No"), 2, 5),
                                   row(3, Cell{}, std::string("No"), 1, 4)});
  const IndicatorCalibration c = calibrate(e);
  for (const SideCalibration* s : {&c.left, &c.right}) {
    EXPECT_EQ(s->note, "not enough observed runs of both kinds");
    EXPECT_TRUE(s->roc.empty());
    EXPECT_FALSE(s->risk);
  }
  const IndicatorCalibration single =
      calibrate(evaluation({row(1, std::string("Yes"), std::string("Yes"), -1, -2)}));
  EXPECT_EQ(single.both.note, "not enough observed runs of both kinds");
  // Distances all equal: discrimination but no risk curve, said so.
  const IndicatorCalibration flat = calibrate(evaluation(
      {row(1, std::string("Yes"), Cell{}, 1, 0), row(2, std::string("Yes"), Cell{}, 1, 0),
       row(3, std::string("No"), Cell{}, 1, 0), row(4, std::string("No"), Cell{}, 1, 0)}));
  EXPECT_EQ(flat.left.auc, 0.5);
  EXPECT_FALSE(flat.left.risk);
  EXPECT_EQ(flat.left.note, "the minimal distances do not differ: no risk curve");
  // The JSON: figures or a note, never NaN; the figure has a cell per side and indicator.
  const auto j = nlohmann::json::parse(calibration_json({c, flat}));
  EXPECT_EQ(j["indicators"][0]["indicator"], "nn-local");
  EXPECT_EQ(
      j["indicators"][0]["sides"]["right"],
      nlohmann::json(
          {{"runs", 3}, {"positives", 0}, {"note", "not enough observed runs of both kinds"}}));
  EXPECT_TRUE(j["indicators"][1]["sides"]["left"]["risk"].is_null());
  EXPECT_EQ(j["indicators"][1]["sides"]["left"]["auc"], 0.5);
  const Figure f = calibration_figure({c, flat});
  EXPECT_EQ(f.rows, 3);
  EXPECT_EQ(f.columns, 3);
}

TEST(Calibration, JsonNumbersAreTheFitsAndReadBack) {
  std::vector<ResultRow> rows;
  for (int i = 0; i < 30; ++i) {
    const double d = -15 + i * 1.1;
    rows.push_back(row(i + 1, std::string(d < (i % 3 == 0 ? 3 : -2) ? "Yes" : "No"),
                       std::string(i % 2 == 0 ? "Yes" : "No"), d, 0.3 * i));
  }
  const IndicatorCalibration c = calibrate(evaluation(rows));
  const auto j = nlohmann::json::parse(calibration_json({c}));
  const auto& left = j["indicators"][0]["sides"]["left"];
  EXPECT_EQ(left["auc"].get<double>(), c.left.auc);
  EXPECT_EQ(left["auc_interval"][0].get<double>(), c.left.auc_interval.low);
  EXPECT_EQ(left["risk"]["b1"].get<double>(), c.left.risk->b1);
  EXPECT_EQ(left["risk"]["cov"][0][1].get<double>(), left["risk"]["cov"][1][0].get<double>());
  EXPECT_EQ(left["risk"]["d50"].get<double>(), c.left.d50->d50);
  ASSERT_EQ(left["roc"].size(), c.left.roc.size());
  EXPECT_EQ(left["roc"][3][2].get<double>(), c.left.roc[3].threshold);
  EXPECT_EQ(left["best_threshold"].get<double>(), c.left.best.threshold);
  // The same evaluation, the same interval.
  EXPECT_EQ(calibration_json({calibrate(evaluation(rows))}), calibration_json({c}));
}

}  // namespace
}  // namespace sm

namespace sm {
namespace {

// A failed run left out changes the AUC as the pairs of the runs kept say;
// "none" keeps it, "suspect" leaves out the suspect run too.
TEST(Calibration, RunsLeftOutByTheirHealth) {
  std::vector<ResultRow> rows = {
      row(1, std::string("Yes"), Cell{}, -4, 0), row(2, std::string("Yes"), Cell{}, 1, 0),
      row(3, std::string("No"), Cell{}, -3, 0),  // failed: a yes-like distance of a No
      row(4, std::string("No"), Cell{}, 2, 0),   row(5, std::string("No"), Cell{}, 0.5, 0),
      row(6, std::string("Yes"), Cell{}, 3, 0),  // suspect
  };
  rows[2].health.verdict = Verdict::Failed;
  rows[5].health.verdict = Verdict::Suspect;
  const auto observations = [&](std::initializer_list<std::size_t> kept) {
    std::vector<std::pair<double, bool>> obs;
    for (const std::size_t i : kept)
      obs.emplace_back(rows[i].left_min, *text_of(rows[i].left_observed) == "Yes");
    return obs;
  };
  const struct {
    HealthExclusion exclusion;
    std::vector<std::pair<double, bool>> kept;
    std::vector<std::int64_t> left_out;
  } cases[] = {
      {HealthExclusion::Failed, observations({0, 1, 3, 4, 5}), {3}},
      {HealthExclusion::None, observations({0, 1, 2, 3, 4, 5}), {}},
      {HealthExclusion::Suspect, observations({0, 1, 3, 4}), {3, 6}},
  };
  for (const auto& c : cases) {
    Evaluation e = evaluation(rows);
    e.request.settings.health_exclusion = c.exclusion;
    const IndicatorCalibration cal = calibrate(e);
    EXPECT_EQ(cal.left_out, c.left_out) << to_text(c.exclusion);
    EXPECT_EQ(cal.left.runs, static_cast<int>(c.kept.size())) << to_text(c.exclusion);
    EXPECT_DOUBLE_EQ(cal.left.auc, pairs_auc(c.kept)) << to_text(c.exclusion);
  }
  // By hand: of the kept runs' 3 x 2 pairs of a Yes and a No, 3 have the Yes
  // nearer (-4 < 2, -4 < 0.5, 1 < 2); with the failed run 3 (No at -3) kept,
  // 4 of 3 x 3.
  Evaluation e = evaluation(rows);
  EXPECT_DOUBLE_EQ(calibrate(e).left.auc, 3.0 / 6.0);
  e.request.settings.health_exclusion = HealthExclusion::None;
  EXPECT_DOUBLE_EQ(calibrate(e).left.auc, 4.0 / 9.0);
}

}  // namespace
}  // namespace sm
