// Which design parameters drive submarining: per side, the runs' minimal
// distance (the continuous response) over the parameters of the design of
// experiments joined to them. Spearman's rank correlation per parameter as
// a first look; a response surface on the standardised parameters (linear,
// and full quadratic when there are at least twice its coefficients in runs,
// kept when its Q^2 is larger) and a kriging surrogate beside it, the one
// of larger Q^2 chosen; each parameter's total-effect share of the chosen
// model's variance, which ranks them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "indicators/evaluation.h"
#include "stats/kriging.h"
#include "stats/rank_correlation.h"
#include "stats/response_surface.h"

namespace sm {

// The models a side's minimal distance is described by.
enum class SideModel { Linear, Quadratic, Kriging };
const char* to_text(SideModel model);  // "linear", "quadratic", "kriging"

struct DesignSide {
  std::vector<double> response;  // per run: the side's minimal distance
  // Per parameter; nothing where it does not vary.
  std::vector<std::optional<stats::RankCorrelation>> spearman;
  // The response surface of larger Q^2; nothing when none could be fitted
  // (then `note` says why, and there is no model at all).
  std::optional<stats::Surface> surface;
  std::optional<double> q2_linear, q2_quadratic;  // the quadratic's only when considered
  // The kriging surrogate, when the runs carry one beside a surface.
  std::optional<stats::Kriging> kriging;
  std::optional<double> q2_kriging;
  SideModel model = SideModel::Linear;  // the chosen one, when there is a surface
  std::vector<double> sensitivity;      // per parameter, of the chosen model
  std::vector<std::string> ranking;     // parameters by sensitivity, largest first
  std::optional<std::string> note;
};

struct DesignStudy {
  IndicatorKind kind = IndicatorKind::NNGlobal;
  std::string indicator_name;
  std::vector<std::string> parameters, not_fitted;
  std::int64_t last_run = 0;       // the parameter table's largest run: the next are numbered on
  std::vector<std::int64_t> runs;  // of the rows, in order
  std::vector<std::vector<double>> values;  // per run, per parameter
  std::vector<double> means, sds;           // per parameter (sample standard deviation)
  // Per parameter: why it cannot be standardised (it does not vary, say); empty when it can.
  std::vector<std::string> spread_problems;
  std::vector<ResultRow> rows;                    // the result rows, for predictions and labels
  std::optional<std::pair<double, double>> band;  // the critical band, when it is on
  DesignSide left, right;
  // The runs left out by their health, and by which exclusion.
  std::vector<std::int64_t> left_out;
  HealthExclusion exclusion = kDefaultHealthExclusion;
};

// A value error when the evaluation has no parameter table joined.
DesignStudy study_design(const Evaluation& evaluation);
// The study of the evaluation's runs with a parameter table joined to them
// (a table other than its request's, say). Over the runs the evaluation's
// health exclusion keeps (study_runs.h).
DesignStudy study_design(const Evaluation& evaluation, const JoinedDesign& design);
// The table at `path` read and joined to the evaluation's runs, then
// studied; the join's warnings go to `warnings`.
DesignStudy study_design_table(const Evaluation& evaluation, const std::string& path,
                               std::vector<std::string>& warnings);

// The chosen model's Q^2 (none without a surface, or when it has none).
std::optional<double> chosen_q2(const DesignSide& side);
// The chosen model at x (parameters in the table's units and order); a side
// with a surface only.
stats::Prediction side_prediction(const DesignSide& side, const std::vector<double>& x);
std::unique_ptr<stats::PointPosterior> side_posterior(const DesignSide& side,
                                                      const std::vector<std::vector<double>>& x);
// The chosen model's means alone at the rows of x.
std::vector<double> side_means(const DesignSide& side, const std::vector<std::vector<double>>& x);

// The parameters (their indices) by their sensitivity summed over both
// sides, largest first, equals in the table's order; a side without a
// surface adds nothing.
std::vector<std::size_t> overall_ranking(const DesignStudy& study);

}  // namespace sm
