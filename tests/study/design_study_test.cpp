// The design study: the demo's known design recovered from its runs, and
// the plain notes (never a NaN) where the runs cannot carry a surface.
#include "study/design_study.h"

#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "base/errors.h"
#include "demo_batch/demo_batch.h"
#include "study/design_figure.h"
#include "study/design_json.h"
#include "tests/batch_settings.h"
#include "tests/temp_dir.h"

namespace sm {
namespace {

using test::TempDir;
using Json = nlohmann::json;

// The demo: the seat ramp angle and the lap-belt angle drive the depth
// strongly, the belt pretension weakly, the armrest height not at all.
TEST(DesignStudy, TheDemosStrongParametersRankFirst) {
  TempDir dir;
  DemoOptions o;
  o.runs = 40;
  o.states = 30;
  o.nodes = 40;
  write_demo_batch(dir.file("demo"), o);
  EvaluationRequest r;
  r.kind = IndicatorKind::NNGlobal;
  std::vector<std::int64_t> runs;
  for (int i = 1; i <= o.runs; ++i) runs.push_back(i);
  r.settings = test::batch_settings(dir.file("demo"), std::move(runs), 10);
  AnalysisSettings& s = r.settings;
  s.true_data_file = dir.file("demo/labels.csv");
  s.has_critical_area = true;
  s.neg_threshold = -5;
  s.pos_threshold = 5;
  r.names = default_output_names(r.kind);
  r.design_file = dir.file("demo/doe.csv");
  const Evaluation e = evaluate(r);
  ASSERT_TRUE(e.design);
  EXPECT_EQ(design_columns(e).names,
            (std::vector<std::string>{"seat_ramp_angle", "lap_belt_angle", "belt_pretension",
                                      "armrest_height"}));

  const DesignStudy d = study_design(e);
  for (const DesignSide* side : {&d.left, &d.right}) {
    ASSERT_TRUE(side->surface) << side->note.value_or("");
    ASSERT_EQ(side->ranking.size(), 4u);
    const std::set<std::string> first(side->ranking.begin(), side->ranking.begin() + 2);
    EXPECT_EQ(first, (std::set<std::string>{"seat_ramp_angle", "lap_belt_angle"}));
    EXPECT_LT(side->sensitivity[3], 0.05);  // the armrest
    // A larger ramp or belt angle keeps the pelvis ahead of the belt.
    EXPECT_GT(side->spearman[0]->rho, 0.5);
    EXPECT_GT(side->spearman[1]->rho, 0.5);
    EXPECT_GT(side->surface->r2, 0.8);
  }

  const Json j = Json::parse(design_json(d));
  // Runs 3 of the 40 stops by error: left out.
  EXPECT_EQ(j["runs"], 39);
  EXPECT_EQ(j["left_out"], Json::array({3}));
  EXPECT_EQ(j["not_fitted"], Json::array());
  EXPECT_EQ(j["left"]["ranking"][0], d.left.ranking[0]);
  EXPECT_EQ(j["left"]["terms"][0], "1");
  EXPECT_TRUE(j["left"]["q2_linear"].is_number());
  // 40 runs are at least twice the quadratic's 15 coefficients: it is considered.
  EXPECT_TRUE(j["left"]["q2_quadratic"].is_number());

  // Per side the distance against each parameter, and the risk map with
  // its boundary inside the runs' range.
  const Figure f = design_figure(d);
  ASSERT_EQ(f.rows, 2);
  ASSERT_EQ(f.columns, 5);
  for (int row = 0; row < 2; ++row) {
    const PlotCell& map = f.at(row, 4);
    ASSERT_TRUE(map.heatmap);
    EXPECT_EQ(map.heatmap->values.size(), 3600u);
    ASSERT_EQ(map.lines.size(), 3u);  // the boundary and the band's two lines
    EXPECT_GT(map.lines[0].x.size(), 2u);
    EXPECT_EQ(map.scatters[0].x.size() + map.scatters[1].x.size(), 39u);
  }
}

ResultRow row(std::int64_t run, double left_min, double right_min) {
  ResultRow r;
  r.run = run;
  r.left_min = left_min;
  r.right_min = right_min;
  r.left_prediction = left_min < 0 ? Prediction::Yes : Prediction::No;
  r.right_prediction = right_min < 0 ? Prediction::Yes : Prediction::No;
  return r;
}

Evaluation evaluation(std::size_t runs, const std::vector<std::string>& parameters,
                      const std::function<std::vector<double>(std::size_t)>& values) {
  Evaluation e;
  e.request.kind = IndicatorKind::NNLocal;
  e.indicator_name = "Nearest Node Local";
  JoinedDesign j;
  j.file = "doe.csv";
  j.parameters = parameters;
  j.texts = {"seat"};
  for (std::size_t i = 0; i < runs; ++i) {
    const std::vector<double> x = values(i);
    double left = 1;
    for (const double v : x) left += v;
    e.rows.push_back(row(static_cast<std::int64_t>(i + 1), left, 2 * left - 3));
    j.values.push_back(x);
    j.words.push_back({i % 2 ? "A" : "B"});
  }
  e.design = j;
  return e;
}

// Every way the runs fall short is said in words; the JSON stays valid with
// nulls, and the figure shows the note where the map would be.
TEST(DesignStudy, NotesInsteadOfSurfaces) {
  struct Case {
    const char* name;
    Evaluation e;
    std::string note;
  };
  const auto varied = [](std::size_t i) {
    return std::vector<double>{double(i), double((i * 7) % 5)};
  };
  Case cases[] = {
      {"too few runs", evaluation(4, {"a", "b"}, varied),
       "4 runs are too few for a surface: the linear one of 3 coefficients needs at least 5"},
      {"a constant parameter",
       evaluation(12, {"a", "b"},
                  [](std::size_t i) {
                    return std::vector<double>{double(i), 2};
                  }),
       "the parameter b does not vary: no surface"},
      {"only texts", evaluation(6, {}, [](std::size_t) { return std::vector<double>{}; }),
       "the parameter table has no parameter of numbers: no surface"},
      {"a distance not a number", evaluation(12, {"a", "b"}, varied),
       "run 5 has no finite minimal distance: no study"},
  };
  cases[3].e.rows[4].left_min = cases[3].e.rows[4].right_min = std::nan("");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DesignStudy d = study_design(c.e);
    EXPECT_EQ(d.not_fitted, (std::vector<std::string>{"seat"}));
    for (const DesignSide* side : {&d.left, &d.right}) {
      EXPECT_FALSE(side->surface);
      EXPECT_EQ(side->note, c.note);
      EXPECT_TRUE(side->ranking.empty());
    }
    const std::string text = design_json(d);
    EXPECT_EQ(text.find("NaN"), std::string::npos);
    const Json j = Json::parse(text);
    EXPECT_EQ(j["left"]["note"], c.note);
    EXPECT_TRUE(j["left"]["model"].is_null());
    EXPECT_TRUE(j["left"]["sensitivity"].is_null());
    EXPECT_TRUE(j["right"]["q2_linear"].is_null());
    const Figure f = design_figure(d);
    const PlotCell& map = f.at(0, f.columns - 1);
    EXPECT_FALSE(map.heatmap);
    ASSERT_EQ(map.texts.size(), 1u);
    EXPECT_EQ(map.texts[0].text, c.note);
  }
  // The constant parameter has no rank correlation; the other has one.
  const DesignStudy d = study_design(cases[1].e);
  EXPECT_FALSE(d.left.spearman[1]);
  ASSERT_TRUE(d.left.spearman[0]);
  EXPECT_DOUBLE_EQ(d.left.spearman[0]->rho, 1.0);
  EXPECT_TRUE(Json::parse(design_json(d))["left"]["spearman"]["b"]["rho"].is_null());
}

// A parameter in tiny or huge units is the same parameter: standardised, its
// surface, sensitivities and ranking are those of the plain units. Values
// whose spread no double can hold are named as such, not as collinear.
TEST(DesignStudy, HugeAndTinyParametersAreStandardisedOrNamed) {
  const auto plain_values = [](std::size_t i) {
    return std::vector<double>{double(i), double((i * 7) % 5)};
  };
  const Evaluation plain = evaluation(12, {"a", "b"}, plain_values);
  const DesignStudy reference = study_design(plain);
  ASSERT_TRUE(reference.left.surface);
  const auto near = [](double a, double b, double tolerance) {
    return std::abs(a - b) <= tolerance * std::max(std::abs(a), std::abs(b));
  };
  for (const double scale : {1e-310, 1e-200, 1e300}) {
    SCOPED_TRACE(scale);
    Evaluation e = evaluation(12, {"a", "b"}, [&](std::size_t i) {
      std::vector<double> x = plain_values(i);
      x[0] *= scale;
      return x;
    });
    e.rows = plain.rows;  // the same distances
    const DesignStudy d = study_design(e);
    ASSERT_TRUE(d.left.surface) << d.left.note.value_or("");
    EXPECT_EQ(d.left.ranking, reference.left.ranking);
    // Subnormal values carry fewer digits: 1e-310 about 13.
    const double tolerance = scale < 1e-300 ? 1e-9 : 1e-13;
    for (std::size_t k = 0; k < d.left.surface->coefficients.size(); ++k)
      EXPECT_TRUE(
          near(d.left.surface->coefficients[k], reference.left.surface->coefficients[k], tolerance))
          << k;
    for (std::size_t j = 0; j < 2; ++j)
      EXPECT_TRUE(near(d.left.sensitivity[j], reference.left.sensitivity[j], tolerance)) << j;
    EXPECT_TRUE(near(d.sds[0], scale * reference.sds[0], tolerance));
  }
  // One cell of 1e308 among small values: its deviation against a long
  // double computation, and a surface fitted.
  Evaluation one = plain;
  one.design->values[3][0] = 1e308;
  const DesignStudy d = study_design(one);
  long double mean = 0, ss = 0;
  for (const auto& x : one.design->values) mean += x[0];
  mean /= 12;
  for (const auto& x : one.design->values) ss += (x[0] - mean) * (x[0] - mean);
  EXPECT_TRUE(near(d.sds[0], static_cast<double>(std::sqrt(ss / 11)), 1e-14));
  EXPECT_TRUE(d.left.surface) << d.left.note.value_or("");
  // Values whose deviation exceeds the largest double.
  Evaluation huge = plain;
  for (std::size_t i = 0; i < 12; ++i) huge.design->values[i][0] = (i % 2 ? 1 : -1) * 1.75e308;
  EXPECT_EQ(study_design(huge).left.note,
            "the parameter a has values too large to standardise: its standard deviation "
            "exceeds the largest double: no surface");
}

// The window's one ranking of the parameters over both sides: by the sum of
// their sensitivities, equals in the table's order, a side without a
// surface counting nothing.
TEST(DesignStudy, OverallRankingSumsBothSides) {
  DesignStudy d;
  d.parameters = {"a", "b", "c", "d"};
  d.left.surface = stats::Surface{};
  d.left.sensitivity = {0.125, 0.5, 0.25, 0.0};
  d.right.surface = stats::Surface{};
  d.right.sensitivity = {0.5, 0.25, 0.125, 0.0};
  // Sums 0.625, 0.75, 0.375, 0 (exact in binary).
  EXPECT_EQ(overall_ranking(d), (std::vector<std::size_t>{1, 0, 2, 3}));
  d.right.sensitivity = {0.625, 0.25, 0.5, 0.0};  // 0.75 each but d: the table's order
  EXPECT_EQ(overall_ranking(d), (std::vector<std::size_t>{0, 1, 2, 3}));
  d.right.surface.reset();
  EXPECT_EQ(overall_ranking(d), (std::vector<std::size_t>{1, 2, 0, 3}));
  d.left.surface.reset();
  EXPECT_EQ(overall_ranking(d), (std::vector<std::size_t>{0, 1, 2, 3}));
}

// The quadratic is considered from twice its coefficients in runs on, and
// chosen only where it predicts left-out runs better.
TEST(DesignStudy, TheQuadraticWhenItPredictsBetter) {
  const auto grid = [](std::size_t i) { return std::vector<double>{double(i % 4), double(i / 4)}; };
  // 11 runs: under twice the quadratic's 6 coefficients.
  const DesignStudy few = study_design(evaluation(11, {"a", "b"}, grid));
  EXPECT_FALSE(few.left.q2_quadratic);
  EXPECT_EQ(few.left.surface->kind, stats::SurfaceKind::Linear);
  // 12 runs of a curved response: the quadratic.
  Evaluation curved = evaluation(12, {"a", "b"}, grid);
  const double noise[] = {0.2, -0.1, 0.3, -0.25, 0.05, -0.3, 0.15, 0.1, -0.2, 0.25, -0.05, -0.15};
  for (std::size_t i = 0; i < 12; ++i) {
    const double a = double(i % 4), b = double(i / 4);
    curved.rows[i].left_min = a * a - 2 * a * b + 0.5 * b + 0.01 * double((i * 5) % 3);
    curved.rows[i].right_min = a - b + noise[i];
  }
  const DesignStudy d = study_design(curved);
  ASSERT_TRUE(d.left.q2_quadratic);
  EXPECT_EQ(d.left.surface->kind, stats::SurfaceKind::Quadratic);
  EXPECT_GT(*d.left.q2_quadratic, *d.left.q2_linear);
  EXPECT_EQ(d.left.surface->q2, d.left.q2_quadratic);
  // The right side is linear in the parameters and noisy: the quadratic
  // would fit the noise, and the linear surface stays.
  ASSERT_TRUE(d.right.q2_quadratic);
  EXPECT_LT(*d.right.q2_quadratic, *d.right.q2_linear);
  EXPECT_EQ(d.right.surface->kind, stats::SurfaceKind::Linear);
  EXPECT_THROW(study_design(Evaluation{}), ValueError);
}

}  // namespace
}  // namespace sm
